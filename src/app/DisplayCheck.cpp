/*
 * Decides, before any GUI object exists, whether the display named in the environment really
 * accepts connections. `check` gives up early when neither DISPLAY nor WAYLAND_DISPLAY is set,
 * trusts an explicit QT_QPA_PLATFORM without probing, and otherwise tries X11 first and Wayland
 * only when X11 is unset or silent. An X11 display is probed on its local socket (file path, then
 * abstract name) or over TCP to its host; a Wayland display on its socket under XDG_RUNTIME_DIR.
 * Each probe opens its own `Socket`, which closes the descriptor on scope exit, so nothing stays
 * open after the check.
 */
#include "app/DisplayCheck.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace DisplayCheck {
namespace {

// Closes the descriptor when it goes.
struct Socket {
    // Stays -1 when socket() fails; callers test `fd < 0` before use and the destructor then skips
    // close.
    int fd = -1;
    explicit Socket(int domain, int flags = 0)
        : fd(::socket(domain, SOCK_STREAM | SOCK_CLOEXEC | flags, 0)) {}
    ~Socket() {
        if (fd >= 0) ::close(fd);
    }
};

// A local stream socket answers at `path` (abstract when `abstract`).
bool unixAnswers(const QByteArray& path, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An abstract name starts after a leading NUL byte, which the zeroed address already holds;
    // the size test rejects any path that would leave no room for that byte or for a file path's
    // trailing NUL.
    const size_t offset = abstract ? 1 : 0;
    if (path.isEmpty() || size_t(path.size()) + offset >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path + offset, path.constData(), size_t(path.size()));
    // An abstract name counts only its own bytes, while a file path counts its NUL:
    // "/tmp/.X11-unix/X0" is 17 bytes, so the length is the header offset plus 18.
    const socklen_t length =
        socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
    Socket s(AF_UNIX);
    if (s.fd < 0) return false;
    return ::connect(s.fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
}

// A TCP display answers within a short time (an X server on another host, e.g. forwarded).
bool tcpAnswers(const QByteArray& host, int port) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // No family is hinted, so both IPv4 and IPv6 results come back and are tried in order until
    // one connects.
    if (::getaddrinfo(host.constData(), QByteArray::number(port).constData(), &hints, &found) != 0)
        return false;
    bool answered = false;
    for (addrinfo* a = found; a && !answered; a = a->ai_next) {
        Socket s(a->ai_family, SOCK_NONBLOCK);
        if (s.fd < 0) continue;
        if (::connect(s.fd, a->ai_addr, a->ai_addrlen) == 0) {
            answered = true;
            break;
        }
        // A non-blocking connect reports EINPROGRESS while the handshake runs; any other error
        // moves on to the next address.
        if (errno != EINPROGRESS) continue;
        pollfd p{s.fd, POLLOUT, 0};
        // Each address gets up to 3000 ms to become writable; SO_ERROR then tells a finished
        // connection from a refused one, and a timeout leaves `answered` false.
        if (::poll(&p, 1, 3000) == 1) {
            int error = 0;
            socklen_t size = sizeof error;
            answered = ::getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
        }
    }
    ::freeaddrinfo(found);
    return answered;
}

// DISPLAY is "[host]:number[.screen]"; a missing host (or "unix") is the local socket.
bool x11Answers(const QString& display, const QString& sockets) {
    // The last colon splits, so colons inside the host part stay with the host.
    const qsizetype colon = display.lastIndexOf(u':');
    if (colon < 0) return false;
    const QString host = display.left(colon);
    QString number = display.mid(colon + 1);
    // The screen suffix is dropped: "localhost:10.0" gives display 10.
    if (const qsizetype dot = number.indexOf(u'.'); dot >= 0) number.truncate(dot);
    bool ok = false;
    const int n = number.toInt(&ok);
    if (!ok || n < 0) return false;
    if (host.isEmpty() || host == QStringLiteral("unix")) {
        const QByteArray path = (sockets + QStringLiteral("/X") + QString::number(n)).toLocal8Bit();
        // ":0" looks for sockets + "/X0", first as a file, then as the same name in the abstract
        // namespace.
        return unixAnswers(path, false) || unixAnswers(path, true);
    }
    // A display given as a socket path (as some systems pass it) is tried as one.
    if (host.startsWith(u'/')) return unixAnswers(display.toLocal8Bit(), false);
    // X display n listens on TCP port 6000 + n, so "localhost:10.0" tries port 6010.
    return tcpAnswers(host.toLocal8Bit(), 6000 + n);
}

// An absolute name is used as it stands; a relative one needs XDG_RUNTIME_DIR, and without it
// there is nowhere to look.
bool waylandAnswers(const QString& name, const QString& runtime) {
    const QString path = name.startsWith(u'/') ? name : runtime + u'/' + name;
    if (!name.startsWith(u'/') && runtime.isEmpty()) return false;
    return unixAnswers(path.toLocal8Bit(), false);
}

} // namespace

Result check(const QProcessEnvironment& env, const QString& x11Sockets) {
    const QString x11 = env.value(QStringLiteral("DISPLAY"));
    const QString wayland = env.value(QStringLiteral("WAYLAND_DISPLAY"));
    Result result;
    // When both are set, DISPLAY's value is the one the message names.
    result.display = !x11.isEmpty() ? x11 : wayland;
    if (x11.isEmpty() && wayland.isEmpty()) return result;
    if (!env.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty()) {
        result.verdict = Verdict::usable;
        return result;
    }
    const bool answers = (!x11.isEmpty() && x11Answers(x11, x11Sockets)) ||
                         (!wayland.isEmpty() &&
                          waylandAnswers(wayland, env.value(QStringLiteral("XDG_RUNTIME_DIR"))));
    result.verdict = answers ? Verdict::usable : Verdict::broken;
    return result;
}

QString brokenMessage(const Result& result) {
    return QStringLiteral("tolvenor: cannot open the display \"") + result.display +
           QStringLiteral("\"; start it from a desktop session, or set QT_QPA_PLATFORM=offscreen");
}

} // namespace DisplayCheck
