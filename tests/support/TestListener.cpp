/*
 * Starts the test-listener helper as a child process and waits for it to report its pid and ports
 * through ready files in a scratch folder. The helper gets the path of its own ready file and,
 * with child addresses, a second path for the child server it starts. The constructor reads these
 * files in order: its own first, then the child's.
 */
#include "support/TestListener.h"

#include <QDir>
#include <QFile>
#include <QThread>

namespace {

// Waits for the helper's ready file: its pid and ports.
bool readReady(const QString& path, int32_t& pid, std::vector<int>& ports) {
    // Polls up to 500 times at 10 ms intervals, about 5 s, for the file to appear.
    for (int i = 0; i < 500; ++i) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            const QStringList parts = QString::fromUtf8(f.readAll()).split(' ', Qt::SkipEmptyParts);
            // A file such as "4321 40123 40124" holds the pid, then one port per address; fewer
            // than two words fails at once.
            if (parts.size() < 2) return false;
            pid = parts[0].toInt();
            for (qsizetype k = 1; k < parts.size(); ++k)
                ports.push_back(parts[k].toInt());
            return true;
        }
        QThread::msleep(10);
    }
    return false;
}

} // namespace

QString TestListener::helperPath() {
    return QStringLiteral(TOLVENOR_TEST_LISTENER);
}

QString TestListener::copyHelper(const QString& folder) {
    const QString copy = folder + "/tolvenor-test-listener";
    QDir().mkpath(folder);
    // QFile::copy does not overwrite, so an earlier copy is removed first.
    QFile::remove(copy);
    if (!QFile::copy(helperPath(), copy)) return {};
    // Owner-only read, write and execute permissions, so the copy can be run.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return copy;
}

TestListener::TestListener(const QString& workingFolder, const QStringList& addresses,
                           const QStringList& childAddresses, bool spin, const QString& tag,
                           const QString& program)
    : scratch_(QDir::tempPath() + "/tolvenor-listener-XXXXXX") {
    const QString own = scratch_.path() + "/ready";
    const QString child = scratch_.path() + "/child";
    QStringList args;
    if (spin) args << "--spin";
    if (!tag.isEmpty()) args << "--tag" << tag;
    // The ready path comes before the addresses, and the child's path and addresses follow after
    // --child.
    args << own << addresses;
    if (!childAddresses.isEmpty()) args << "--child" << child << childAddresses;
    process_ = std::make_unique<ChildProcess>(program.isEmpty() ? helperPath() : program, args,
                                              workingFolder);
    // A helper that did not start leaves ready_ false and the pid and ports empty.
    if (!process_->started()) return;
    ready_ = readReady(own, pid_, ports_);
    // The child's file is awaited only once the helper itself reported ready.
    if (ready_ && !childAddresses.isEmpty()) ready_ = readReady(child, childPid_, childPorts_);
}
