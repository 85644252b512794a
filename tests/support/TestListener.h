#pragma once
// A real TCP listener in a child process (the tolvenor-test-listener helper), started in a
// working folder of the test's choosing; killed and reaped with the object.

#include "support/ChildProcess.h"

#include <memory>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <vector>

class TestListener {
public:
    // Listens on port 0 of each address; with `childAddresses` a child server of its own
    // listens on those; `spin` keeps a core busy; a `tag` word goes into the command line;
    // `program` is a copy of the helper to run instead of the built one.
    TestListener(const QString& workingFolder, const QStringList& addresses = {"127.0.0.1"},
                 const QStringList& childAddresses = {}, bool spin = false, const QString& tag = {},
                 const QString& program = {});

    // False when the helper did not come up listening within a few seconds.
    bool ready() const { return ready_; }
    int32_t pid() const { return pid_; }
    std::vector<int> ports() const { return ports_; }
    int32_t childPid() const { return childPid_; }
    std::vector<int> childPorts() const { return childPorts_; }

    static QString helperPath();
    // Copies the helper into `folder` (an executable outside the build tree); its path.
    static QString copyHelper(const QString& folder);

private:
    QTemporaryDir scratch_;
    std::unique_ptr<ChildProcess> process_;
    bool ready_ = false;
    int32_t pid_ = 0, childPid_ = 0;
    std::vector<int> ports_, childPorts_;
};
