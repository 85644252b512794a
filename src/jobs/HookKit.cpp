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
    return u'\'' + path + QStringLiteral("' ") + agent;
}

QString HookKit::folder(const Place& place) const {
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
    case Status::missing:
        return std::nullopt;
    case Status::unreadable:
        return what + QStringLiteral(" can't be read, so it's left alone");
    case Status::tooLarge:
        return what + QStringLiteral(" is too large to read, so it's left alone");
    case Status::notAFile:
        return what + QStringLiteral(" isn't a regular file, so it's left alone");
    }
    return std::nullopt;
}

bool HookKit::namesHelper(const Place& place) const {
    const SettingsFile::Read r = SettingsFile::read(settingsFile(place));
    return r.status == SettingsFile::Read::Status::ok && r.bytes.contains(marker.toUtf8());
}

bool HookKit::isReadOnly(const QString& file) {
    const auto mode = SettingsFile::mode(file);
    return mode && (*mode & S_IWUSR) == 0;
}

void HookKit::write(const QByteArray& data, const QString& file, Report& report,
                    const QDateTime& now) {
    const SettingsFile::Read current = SettingsFile::read(file);
    if (current.status == SettingsFile::Read::Status::ok && current.bytes == data) return;
    if (auto why = notRead(current.status, file)) throw Failure{*why};
    if (current.status == SettingsFile::Read::Status::ok && isReadOnly(file))
        throw Failure{file + QStringLiteral(" is read-only, so it's left alone")};
    if (current.status == SettingsFile::Read::Status::missing) {
        if (auto e = SettingsFile::makeFolder(QFileInfo(file).absolutePath())) throw Failure{*e};
    } else {
        const QString backup = backupPath(file, now);
        if (!SettingsFile::exists(backup)) {
            const mode_t mode = SettingsFile::mode(file).value_or(mode_t(0600));
            if (auto e = SettingsFile::writeNew(backup, current.bytes, mode)) throw Failure{*e};
        }
        report.backups << backup;
    }
    if (auto e = SettingsFile::writeAtomically(file, data)) throw Failure{*e};
    report.written << file;
}
