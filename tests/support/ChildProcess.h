#pragma once
// A real child process for tests that need one to read or signal; reaped on destruction.

#include <csignal>
#include <cstdint>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <sys/types.h>

class ChildProcess {
public:
    // Starts `program` with `args` in `workingFolder` (the current folder when empty).
    ChildProcess(const QString& program, const QStringList& args,
                 const QString& workingFolder = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool started() const { return pid_ > 0; }
    // Kills the child and waits for it, so its pid no longer names a process.
    void killAndReap();

private:
    pid_t pid_ = -1;
};

// The state letter of /proc/<pid>/stat ('S' sleeping, 'T' stopped, ...); '?' when it cannot be
// read.
char stateOf(int32_t pid);
// How a child of ours ended, without reaping it (its pid stays ours until ChildProcess reaps
// it). Blocks until it ends.
siginfo_t endOf(int32_t pid);
// Whether the process has its own handler for `signal`, read from its caught-signal mask.
bool catchesSignal(qint64 pid, int signal);
