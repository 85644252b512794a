/*
 * Starts real helper processes for tests and reads the test's own descendants from the process
 * table. The constructor forks once, or twice for an orphan, and a close-on-exec pipe carries the
 * grandchild's pid back. stop sends SIGTERM and reaps. descendantRecords builds records for every
 * process, then keeps the test's family. waitForFamily polls that family until its executable
 * names match.
 */
#include "workspace/FixtureProcess.h"

#include "platform/ProcessTable.h"
#include "process/ProcTree.h"
#include "support/WaitUntil.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The child gets the test's whole environment, with the given entries appended after it.
extern char** environ;

// The old file is removed first because QFile::copy does not overwrite an existing target. The
// copy is then made readable, writable and executable only by its owner.
bool FixtureProcess::installHelper(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    return QFile::copy(QStringLiteral(TOLVENOR_TEST_IDLER), path) &&
           QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Orphaned descendants are reparented to this process rather than to init, so they stay in its
// family and can be reaped by stop.
bool FixtureProcess::becomeSubreaper() {
    return ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0;
}

FixtureProcess::FixtureProcess(const QString& program, const QStringList& args,
                               const QString& workingFolder,
                               const std::map<QByteArray, QByteArray>& env, bool orphan,
                               const QString& argv0) {
    // Everything the child needs is built before the fork: after it only exec-safe calls run.
    std::vector<QByteArray> argBytes{(argv0.isEmpty() ? program : argv0).toLocal8Bit()};
    for (const QString& a : args)
        argBytes.push_back(a.toLocal8Bit());
    // These pointers refer into argBytes and envBytes, which are not resized afterwards and must
    // live until execve.
    std::vector<char*> argv;
    for (QByteArray& b : argBytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> envBytes;
    for (char** e = environ; *e; ++e)
        envBytes.emplace_back(*e);
    for (const auto& [key, value] : env)
        envBytes.push_back(key + "=" + value);
    std::vector<char*> envp;
    for (QByteArray& b : envBytes)
        envp.push_back(b.data());
    envp.push_back(nullptr);
    const QByteArray exe = program.toLocal8Bit();
    const QByteArray cwd = workingFolder.toLocal8Bit();

    int pipeFds[2];
    // If the pipe or the first fork fails, pid_ stays -1 and stop does nothing.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return;
    const pid_t first = ::fork();
    if (first < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return;
    }
    if (first == 0) {
        // 126 and 127 follow the shell convention for a folder or program that could not be used.
        if (!cwd.isEmpty() && ::chdir(cwd.constData()) != 0) ::_exit(126);
        pid_t target = 0;
        if (orphan) {
            // If this fork fails, target is -1: the middle process writes -1 and exits, so the
            // fixture holds no process.
            target = ::fork();
            if (target != 0) {
                // The middle process reports its child and leaves it to the subreaper.
                ssize_t ignored = ::write(pipeFds[1], &target, sizeof target);
                (void)ignored;
                ::_exit(0);
            }
        }
        ::execve(exe.constData(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    if (orphan) {
        pid_t grandchild = -1;
        // The read ends once the middle process writes, or sees end of file when it exits, because
        // the only write ends left are the middle's and the grandchild's, which closes at exec. A
        // short read leaves pid_ at -1.
        if (::read(pipeFds[0], &grandchild, sizeof grandchild) == sizeof grandchild)
            pid_ = grandchild;
        int status = 0;
        // Reaping the middle process keeps it from lingering as a zombie; the loop retries when a
        // signal interrupts the wait.
        while (::waitpid(first, &status, 0) < 0 && errno == EINTR) {
        }
    } else {
        pid_ = first;
    }
    ::close(pipeFds[0]);
}

FixtureProcess::~FixtureProcess() {
    stop();
}

void FixtureProcess::stop() {
    // Returns early when nothing was started or the process was already stopped, so the destructor
    // after stop does nothing.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    // An orphan can only be waited for once the test is its subreaper; otherwise waitpid fails
    // with ECHILD and the loop ends.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}

std::map<int32_t, ProcRecord> descendantRecords() {
    platform::ProcessTable& table = platform::ProcessTable::current();
    std::map<int32_t, ProcRecord> all;
    for (int32_t pid : table.pids()) {
        const auto id = table.identity(pid);
        // Processes whose identity can't be read, for example because they exited meanwhile, are
        // skipped.
        if (!id) continue;
        ProcRecord r;
        r.pid = pid;
        r.ppid = id->ppid;
        r.path = table.executablePath(pid).value_or(QString());
        r.name = r.path.isEmpty() ? id->shortName : QFileInfo(r.path).fileName();
        r.cwd = table.workingFolder(pid);
        if (const auto usage = table.resourceUsage(pid)) r.footprint = usage->footprint;
        all[pid] = r;
    }
    std::map<int32_t, ProcRecord> out;
    // The family of the test process includes the test itself, which is dropped.
    for (const ProcRecord& r : ProcTree(all).family(static_cast<int32_t>(::getpid())))
        if (r.pid != static_cast<int32_t>(::getpid())) out[r.pid] = r;
    return out;
}

bool waitForFamily(pid_t pid, QStringList names) {
    names.sort();
    // Names are compared sorted, so order does not matter. A process without a readable path
    // contributes an empty name.
    return waitUntil([&] {
        QStringList seen;
        for (const ProcRecord& r : ProcTree(descendantRecords()).family(pid))
            seen << QFileInfo(r.path).fileName();
        seen.sort();
        return seen == names;
    });
}
