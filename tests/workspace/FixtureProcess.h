#pragma once
// Real processes that play the programs the workspace looks for: copies of a small idle helper
// under the programs' names, started with the command line, working folder and environment a
// test gives, either as a child of the test or orphaned to it (the test then makes itself a
// child subreaper, so that orphans land on it as they land on the user's service manager).

#include "process/ProcRecord.h"

#include <map>
#include <QString>
#include <QStringList>
#include <sys/types.h>

class FixtureProcess {
public:
    // Copies the helper to `path` (creating its folders); returns false on failure.
    static bool installHelper(const QString& path);
    // Makes the test process the subreaper of its descendants, for good.
    static bool becomeSubreaper();

    // Runs `program` with argv[0] `argv0` (the program when empty) and `args`.
    FixtureProcess(const QString& program, const QStringList& args, const QString& workingFolder,
                   const std::map<QByteArray, QByteArray>& env = {}, bool orphan = false,
                   const QString& argv0 = {});
    ~FixtureProcess();
    FixtureProcess(const FixtureProcess&) = delete;
    FixtureProcess& operator=(const FixtureProcess&) = delete;

    pid_t pid() const { return pid_; }
    // Ends the process (and through it its children) and waits for it.
    void stop();

private:
    pid_t pid_ = -1;
};

// The records of the test's own descendants, read from the real process table the way the
// sampler reads them (name: the executable's file name).
std::map<int32_t, ProcRecord> descendantRecords();

// Waits until the family of `pid` among the descendants is made of processes with exactly these
// executable file names (in any order); false after the time limit.
bool waitForFamily(pid_t pid, QStringList names);
