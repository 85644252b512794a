#include "jobs/CodexHookKit.h"

#include "process/Blanks.h"

#include "jobs/CodexNotify.h"
#include "jobs/SettingsFile.h"

#include <QFileInfo>

const QString CodexHookKit::id = QStringLiteral("codex");
const QString CodexHookKit::comment =
    QStringLiteral("# Tolvenor agent status (remove it from the app's Settings)");
const QString CodexHookKit::otherNotify =
    QStringLiteral("another notify program is set, so it's left as is");
const QString CodexHookKit::unreadable =
    QStringLiteral("config.toml can't be read, so it's left alone");
const QString CodexHookKit::readOnly =
    QStringLiteral("config.toml is read-only, so it's left alone");

namespace {

// A TOML basic string's content: backslash and quotation mark escaped, and control
// characters as \uXXXX so no path can break the line.
QString tomlBasicString(const QString& s) {
    QString out;
    for (QChar ch : s) {
        const char16_t c = ch.unicode();
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'"')
            out += QStringLiteral("\\\"");
        else if (c < 0x20 || c == 0x7F)
            out += QStringLiteral("\\u%1").arg(unsigned(c), 4, 16, QLatin1Char('0'));
        else
            out += ch;
    }
    return out;
}

} // namespace

HookKit::State CodexHookKit::state(const Place& place) const {
    if (!QFileInfo(folder(place)).isDir()) return Absent{};
    const QString file = settingsFile(place);
    const SettingsFile::Read r = SettingsFile::read(file);
    QString text;
    if (r.status == SettingsFile::Read::Status::unreadable) return Blocked{unreadable};
    if (r.status == SettingsFile::Read::Status::ok) {
        const auto exact = SettingsFile::exactText(r.bytes);
        if (!exact) return Blocked{unreadable};
        text = *exact;
        if (isReadOnly(file)) return Blocked{readOnly};
    }
    const auto line = notifyLine(text);
    if (!line) return NotInstalled{};
    if (line->contains(marker)) return Installed{};
    return Blocked{otherNotify};
}

void CodexHookKit::install(const Place& place, Report& report, const QDateTime& now) const {
    const QString file = settingsFile(place);
    const SettingsFile::Read r = SettingsFile::read(file);
    QString text;
    if (r.status == SettingsFile::Read::Status::unreadable) throw Failure{file + u' ' + unreadable};
    if (r.status == SettingsFile::Read::Status::ok) {
        const auto exact = SettingsFile::exactText(r.bytes);
        if (!exact) throw Failure{file + u' ' + unreadable};
        text = *exact;
    }
    write(addNotify(text, place.helperPath()).toUtf8(), file, report, now);
}

void CodexHookKit::remove(const Place& place, Report& report, const QDateTime& now) const {
    const QString file = settingsFile(place);
    const SettingsFile::Read r = SettingsFile::read(file);
    if (r.status != SettingsFile::Read::Status::ok) return;
    const auto text = SettingsFile::exactText(r.bytes);
    if (!text) return;
    write(removeNotify(*text).toUtf8(), file, report, now);
}

std::shared_ptr<SpoolDetector> CodexHookKit::detector(std::shared_ptr<HookSpool> spool) const {
    return std::make_shared<CodexNotify>(std::move(spool));
}

// ---- text helpers -------------------------------------------------------------------------

std::optional<QString> CodexHookKit::notifyLine(const QString& text) {
    const QStringList lines = text.split(u'\n');
    for (const QString& raw : lines) {
        const QStringView line = Blanks::trimmed(raw);
        if (line.startsWith(u'[')) return std::nullopt;
        if (line.startsWith(QStringLiteral("notify")) &&
            Blanks::trimmed(line.mid(6)).startsWith(u'='))
            return line.toString();
    }
    return std::nullopt;
}

QString CodexHookKit::addNotify(const QString& text, const QString& helper) {
    const QString notify =
        QStringLiteral("notify = [\"") + tomlBasicString(helper) + QStringLiteral("\", \"codex\"]");
    QStringList lines = text.isEmpty() ? QStringList() : text.split(u'\n');
    qsizetype header = -1;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (Blanks::trimmed(lines[i]).startsWith(u'[')) {
            header = i;
            break;
        }
    if (header >= 0) {
        lines.insert(header, QString());
        lines.insert(header, notify);
        lines.insert(header, comment);
    } else {
        qsizetype at = lines.size();
        if (!lines.isEmpty() && lines.last().isEmpty()) at = lines.size() - 1;
        lines.insert(at, notify);
        lines.insert(at, comment);
    }
    QString out = lines.join(u'\n');
    if (!out.endsWith(u'\n')) out += u'\n';
    return out;
}

QString CodexHookKit::removeNotify(const QString& text) {
    if (text.isEmpty()) return text;
    QStringList lines = text.split(u'\n');
    qsizetype found = -1;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].contains(marker) &&
            Blanks::trimmed(lines[i]).startsWith(QStringLiteral("notify"))) {
            found = i;
            break;
        }
    if (found < 0) return text;
    lines.removeAt(found);
    qsizetype at = found;
    if (found > 0 && lines[found - 1] == comment) {
        lines.removeAt(found - 1);
        at = found - 1;
    }
    if (at < lines.size() && lines[at].isEmpty() && at + 1 < lines.size() &&
        Blanks::trimmed(lines[at + 1]).startsWith(u'['))
        lines.removeAt(at);
    return lines.join(u'\n');
}
