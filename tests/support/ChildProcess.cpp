/*
 * Starts a real child process for tests with posix_spawn, sends its standard output and error to
 * /dev/null, and kills and reaps it when the object dies. The free helpers inspect a process from
 * outside: its state letter from /proc/<pid>/stat, its caught-signal mask from /proc/<pid>/status,
 * and how it ended through waitid with WNOWAIT, which leaves the child unreaped so that
 * killAndReap can still collect it.
 */
#include "support/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <QFile>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

ChildProcess::ChildProcess(const QString& program, const QStringList& args,
                           const QString& workingFolder) {
    // Owns the local-8-bit copies that argv points into; they must stay alive until posix_spawn
    // returns. Element 0 is the program, which also serves as argv[0].
    std::vector<QByteArray> bytes{program.toLocal8Bit()};
    for (const QString& a : args)
        bytes.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    // exec-style argument vectors must end with a null pointer.
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray cwd = workingFolder.toLocal8Bit();
    // With no folder given, the chdir is skipped and the child starts in this process's current
    // folder.
    if (!cwd.isEmpty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.constData());
    // Nothing reads the child's output; a grandchild that outlives it must not keep the test
    // runner's output pipe open (the runner waits for that pipe to close).
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // posix_spawn uses the path as given and does no PATH search. On failure pid_ is set to -1, so
    // started() is false and killAndReap does nothing.
    if (::posix_spawn(&pid_, bytes[0].constData(), &actions, nullptr, argv.data(), environ) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() {
    killAndReap();
}

void ChildProcess::killAndReap() {
    // Covers a child that never started and a second call after a reap.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    // Retries only when a signal interrupts the wait; any other error ends the loop.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // Reset so that the destructor or a repeated call does not signal a pid that may now name
    // another process.
    pid_ = -1;
}

char stateOf(int32_t pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return '?';
    const QByteArray text = f.readAll();
    // The last ')' is used because the command name inside the parentheses may itself hold spaces
    // or ')'. For "123 (a b) S 1", close is 8 and text[10] is 'S'.
    const int close = text.lastIndexOf(')');
    return close >= 0 && close + 2 < text.size() ? text[close + 2] : '?';
}

siginfo_t endOf(int32_t pid) {
    siginfo_t info{};
    // WNOWAIT leaves the child a zombie, so its pid stays reserved until killAndReap waits on it.
    while (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    return info;
}

bool catchesSignal(qint64 pid, int signal) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith("SigCgt:")) continue;
        bool ok = false;
        // Skips the seven characters of "SigCgt:" and parses the rest as hexadecimal.
        const quint64 mask = line.mid(7).trimmed().toULongLong(&ok, 16);
        // Signal n is bit n-1 of the mask, so on Linux SIGTERM (15) is bit 14. A parse failure
        // reads as not caught.
        return ok && (mask >> (signal - 1)) & 1;
    }
    return false;
}
