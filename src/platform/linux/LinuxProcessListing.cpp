#include "platform/linux/LinuxProcessListing.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

// A command line longer than this is cut; the lister's own limit is of the same order.
constexpr qsizetype kMaxCommandBytes = 128 * 1024;

QByteArray readCmdline(int32_t pid) {
    const QByteArray path = "/proc/" + QByteArray::number(pid) + "/cmdline";
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    QByteArray out;
    char buf[4096];
    while (out.size() < kMaxCommandBytes) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buf, n);
    }
    ::close(fd);
    return out.left(kMaxCommandBytes);
}

} // namespace

QString LinuxProcessListing::escapeExecutable(const QString& executable) {
    QString out;
    out.reserve(executable.size());
    for (QChar c : executable) {
        if (c == u'\\')
            out += QStringLiteral("\\134");
        else if (c == u' ')
            out += QStringLiteral("\\040");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            out += u'?';
        else
            out += c;
    }
    return out;
}

QString LinuxProcessListing::commandText(const QByteArray& cmdline, const QString& shortName) {
    QByteArray bytes = cmdline;
    while (bytes.endsWith('\0'))
        bytes.chop(1);
    if (bytes.isEmpty()) return QStringLiteral("[") + shortName + QStringLiteral("]");
    QString text = QString::fromUtf8(bytes);
    for (QChar& c : text) {
        if (c.unicode() == 0)
            c = u' ';
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u'?'; // a newline must not start a line of its own
    }
    return text;
}

std::optional<QString> LinuxProcessListing::listing() {
    const std::vector<int32_t> pids = table_.pids();
    if (pids.empty()) return std::nullopt;
    QString out;
    for (int32_t pid : pids) {
        const auto identity = table_.identity(pid);
        if (!identity) continue; // gone since the pids were listed
        const auto path = table_.executablePath(pid);
        const QString executable = path && !path->isEmpty() ? *path : identity->shortName;
        if (executable.isEmpty()) continue;
        out += QString::number(pid) + u' ' + escapeExecutable(executable) + u' ' +
               commandText(readCmdline(pid), identity->shortName) + u'\n';
    }
    return out;
}

} // namespace platform
