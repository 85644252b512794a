/*
 * Answers per-pid questions through the shared process table and keeps the program's own identity.
 * startTime turns the table's start seconds into a UTC date, and parent and executablePath pass
 * the table's answers through. ownPID and ownNames are computed on first call and reused after
 * that.
 */
#include "process/ProcInfo.h"

#include "platform/Bundle.h"
#include "platform/ProcessTable.h"

#include <QFileInfo>
#include <cmath>
#include <unistd.h>

namespace ProcInfo {

std::optional<QDateTime> startTime(int32_t pid) {
    auto id = platform::ProcessTable::current().identity(pid);
    if (!id) return std::nullopt;
    // Seconds times 1000 are rounded to the nearest millisecond, so 1700000000.1234 s becomes
    // 1700000000123 ms, and repeated reads compare equal.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(id->startTime * 1000.0)),
                                          Qt::UTC);
}

std::optional<int32_t> parent(int32_t pid) {
    auto id = platform::ProcessTable::current().identity(pid);
    if (!id) return std::nullopt;
    return id->ppid;
}

std::optional<QString> executablePath(int32_t pid) {
    return platform::ProcessTable::current().executablePath(pid);
}

int32_t ownPID() {
    static const int32_t pid = static_cast<int32_t>(::getpid());
    return pid;
}

const std::set<QString>& ownNames() {
    static const std::set<QString> names = [] {
        std::set<QString> out;
        // canonicalFilePath resolves the link to the running executable and gives an empty string
        // when that fails. Only bundle values that are strings are added.
        const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
        if (!exe.isEmpty()) out.insert(QFileInfo(exe).fileName());
        for (const char* key : {"CFBundleName", "CFBundleDisplayName"}) {
            auto v = Bundle::value(QString::fromLatin1(key));
            if (v && v->typeId() == QMetaType::QString) out.insert(v->toString());
        }
        return out;
    }();
    return names;
}

std::map<int32_t, QString> appNames() { return {}; }

} // namespace ProcInfo
