/*
 * Shared ground of the agent hook kits. It fixes where a Place keeps the helper, the spool and
 * each agent's settings file, and it turns a settings file that can't be read into a status reason
 * plus advice. It also holds the one write path that every edit takes. That path checks size,
 * skips unchanged bytes, refuses unreadable or read-only files, and backs up an existing file once
 * per second. It then replaces the file atomically and records backups and writes in the report.
 */
#include "jobs/HookKit.h"

#include "jobs/SettingsFile.h"

#include <QFileInfo>
#include <sys/stat.h>

const QString HookKit::marker = QStringLiteral("tolvenor-agent-event");

QString HookKit::Place::supportFolder() const {
    return home + QStringLiteral("/Library/Application Support/Tolvenor");
}

QString HookKit::Place::spoolFolder() const {
    return supportFolder() + QStringLiteral("/agent-events");
}

QString HookKit::Place::helperPath() const {
    return supportFolder() + QStringLiteral("/hooks/") + marker;
}

QString HookKit::Place::command(const QString& agent) const {
    QString path = helperPath();
    // Inside single quotes only the quote itself needs care: close, escaped quote, reopen.
    path.replace(u'\'', QStringLiteral("'\\''"));
    // For example, a helper path /a'b gives '/a'\''b' followed by a space and the agent.
    return u'\'' + path + QStringLiteral("' ") + agent;
}

QString HookKit::folder(const Place& place) const {
    // An entry in movedFolders for this agent replaces <home>/<homeFolder>.
    const auto moved = place.movedFolders.find(agent());
    if (moved != place.movedFolders.end()) return moved->second;
    return place.home + u'/' + homeFolder();
}

QString HookKit::settingsFile(const Place& place) const {
    return folder(place) + u'/' + fileName();
}

QString HookKit::backupPath(const QString& file, const QDateTime& now) {
    return file + QStringLiteral(".tolvenor-agent-event-backup-") +
           QString::number(now.toSecsSinceEpoch());
}

std::optional<QString> HookKit::notRead(SettingsFile::Read::Status status, const QString& what) {
    using Status = SettingsFile::Read::Status;
    switch (status) {
    case Status::ok:
    // A missing file gives no reason, because callers read it as empty.
    case Status::missing:
        return std::nullopt;
    case Status::unreadable:
        return what + QStringLiteral(" can't be read, so it's left alone");
    case Status::tooLarge:
        return what + QStringLiteral(" is too large to read, so it's left alone");
    case Status::notAFile:
        return what + QStringLiteral(" isn't a regular file, so it's left alone");
    }
    // Reached only by a status value outside the listed cases.
    return std::nullopt;
}

namespace {

// Whole mebibytes, rounded down, so 5 MiB plus one byte prints "5 MiB".
QString mebibytes(qint64 bytes) {
    return QString::number(bytes >> 20) + QStringLiteral(" MiB");
}

} // namespace

std::optional<HookKit::Blocked> HookKit::notReadState(SettingsFile::Read::Status status,
                                                      const QString& fileName, const Place& place) {
    auto why = notRead(status, fileName);
    if (!why) return std::nullopt;
    Blocked blocked{*why};
    // Advice for getting hooks out is added only when the helper file exists.
    if (!SettingsFile::exists(place.helperPath())) return blocked;
    using Status = SettingsFile::Read::Status;
    const QString byHand = QStringLiteral(", or take them out by hand");
    switch (status) {
    case Status::tooLarge:
        blocked.advice = QStringLiteral("to take its hooks out, make it smaller than ") +
                         mebibytes(SettingsFile::maxBytes) + QStringLiteral(" and press Remove") +
                         byHand;
        break;
    case Status::notAFile:
        blocked.advice =
            QStringLiteral("to take its hooks out, put a plain file back in its place and press "
                           "Remove");
        break;
    case Status::unreadable:
        blocked.advice =
            QStringLiteral("to take its hooks out, make it readable for you and press Remove") +
            byHand;
        break;
    case Status::ok:
    case Status::missing:
        break;
    }
    return blocked;
}

std::optional<QString> HookKit::tooLargeAfterEdit(qint64 size, const QString& what) {
    // A size equal to the bound still fits.
    if (size <= SettingsFile::maxBytes) return std::nullopt;
    return what + QStringLiteral(" would grow past ") + mebibytes(SettingsFile::maxBytes) +
           QStringLiteral(" with the hooks, too large to read back, so it's left alone");
}

bool HookKit::namesHelper(const Place& place) const {
    const SettingsFile::Read r = SettingsFile::read(settingsFile(place));
    // A missing file names nothing. Any other failed read counts as naming the helper, because its
    // content can't be ruled out.
    if (r.status == SettingsFile::Read::Status::missing) return false;
    if (r.status != SettingsFile::Read::Status::ok) return true;
    return r.bytes.contains(marker.toUtf8());
}

bool HookKit::isReadOnly(const QString& file) {
    const auto mode = SettingsFile::mode(file);
    // Read-only means the owner's write bit is clear. A file whose mode can't be read is not
    // treated as read-only.
    return mode && (*mode & S_IWUSR) == 0;
}

void HookKit::write(const QByteArray& data, const QString& file, Report& report,
                    const QDateTime& now) {
    // A file past the read bound would be one this program can no longer read: neither the
    // hook status nor a later removal could see what it holds.
    if (auto why = tooLargeAfterEdit(data.size(), file)) throw Failure{*why};
    const SettingsFile::Read current = SettingsFile::read(file);
    // Unchanged bytes return before any backup, so repeating an install writes nothing and backs
    // up nothing.
    if (current.status == SettingsFile::Read::Status::ok && current.bytes == data) return;
    if (auto why = notRead(current.status, file)) throw Failure{*why};
    if (current.status == SettingsFile::Read::Status::ok && isReadOnly(file))
        throw Failure{file + QStringLiteral(" is read-only, so it's left alone")};
    if (current.status == SettingsFile::Read::Status::missing) {
        if (auto e = SettingsFile::makeFolder(QFileInfo(file).absolutePath())) throw Failure{*e};
    } else {
        const QString backup = backupPath(file, now);
        // An existing backup from this same second is kept, so the earliest content of that second
        // survives, and it is still listed in the report.
        if (!SettingsFile::exists(backup)) {
            // The backup takes the file's own mode, or 0600 when that mode can't be read.
            const mode_t mode = SettingsFile::mode(file).value_or(mode_t(0600));
            if (auto e = SettingsFile::writeNew(backup, current.bytes, mode)) throw Failure{*e};
        }
        report.backups << backup;
    }
    if (auto e = SettingsFile::writeAtomically(file, data)) throw Failure{*e};
    report.written << file;
}
