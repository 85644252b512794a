#include "jobs/CodexHookKit.h"

#include "jobs/CodexConfig.h"
#include "jobs/CodexNotify.h"
#include "jobs/SettingsFile.h"

#include <algorithm>
#include <QFileInfo>

const QString CodexHookKit::id = QStringLiteral("codex");
const QString CodexHookKit::comment =
    QStringLiteral("# Tolvenor agent status (remove it from the app's Settings)");
const QString CodexHookKit::otherNotify =
    QStringLiteral("another notify program is set, so it's left as is");
const QString CodexHookKit::unreadable =
    *notRead(SettingsFile::Read::Status::unreadable, QStringLiteral("config.toml"));
const QString CodexHookKit::readOnly =
    QStringLiteral("config.toml is read-only, so it's left alone");
const QString CodexHookKit::unsafe =
    QStringLiteral("config.toml could not be changed safely, so it's left alone");

QString CodexHookKit::notToml(int line) {
    if (line <= 0) return QStringLiteral("config.toml isn't valid TOML, so it's left alone");
    return QStringLiteral("config.toml isn't valid TOML (line %1), so it's left alone").arg(line);
}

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

bool isOurs(const CodexConfig::Notify& notify) {
    if (!notify.strings) return false;
    for (const QString& s : *notify.strings)
        if (s.contains(HookKit::marker)) return true;
    return false;
}

// Our lines end as the file's first line does, so a file kept with CRLF stays so.
QByteArray lineEnding(const QByteArray& text) {
    const qsizetype lf = text.indexOf('\n');
    return lf > 0 && text[lf - 1] == '\r' ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
}

// The first line starts behind a byte-order mark, which stays the file's first bytes.
qsizetype lineStart(const QByteArray& text, qsizetype at) {
    const qsizetype first = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    if (at <= first) return first;
    return std::max(first, text.lastIndexOf('\n', at - 1) + 1);
}

// One past the line feed that ends the line holding `at`; the text's end on a last line.
qsizetype nextLine(const QByteArray& text, qsizetype at) {
    const qsizetype lf = text.indexOf('\n', at);
    return lf < 0 ? text.size() : lf + 1;
}

bool blank(QByteArrayView s) {
    for (char c : s)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    return true;
}

bool isLineEnd(QByteArrayView s) {
    return s == "\n" || s == "\r\n";
}

} // namespace

HookKit::State CodexHookKit::state(const Place& place) const {
    if (!QFileInfo(folder(place)).isDir()) return Absent{};
    const QString file = settingsFile(place);
    const SettingsFile::Read r = SettingsFile::read(file);
    if (auto blocked = notReadState(r.status, fileName(), place)) return *blocked;
    // A missing file reads as an empty one, which parses.
    const CodexConfig config(r.bytes);
    if (!config.parsed()) return Blocked{notToml(config.errorLine())};
    if (r.status == SettingsFile::Read::Status::ok && isReadOnly(file)) return Blocked{readOnly};
    const auto notify = config.notify();
    if (notify && !isOurs(*notify)) return Blocked{otherNotify};
    // The edit the person's button would make is tried now, so a file it could not change
    // safely says so in the row rather than after a press.
    if (notify) {
        if (!removeNotify(r.bytes)) return Blocked{unsafe};
        return Installed{};
    }
    const auto edited = addNotify(r.bytes, place.helperPath());
    if (!edited) return Blocked{unsafe};
    if (auto why = tooLargeAfterEdit(edited->size(), fileName())) return Blocked{*why};
    return NotInstalled{};
}

void CodexHookKit::install(const Place& place, Report& report, const QDateTime& now) const {
    const QString file = settingsFile(place);
    const SettingsFile::Read r = SettingsFile::read(file);
    if (auto why = notRead(r.status, file)) throw Failure{*why};
    const CodexConfig config(r.bytes);
    if (!config.parsed()) throw Failure{file + u' ' + notToml(config.errorLine())};
    const auto edited = addNotify(r.bytes, place.helperPath());
    if (!edited) throw Failure{file + u' ' + unsafe};
    write(*edited, file, report, now);
}

void CodexHookKit::remove(const Place& place, Report& report, const QDateTime& now) const {
    const QString file = settingsFile(place);
    const SettingsFile::Read r = SettingsFile::read(file);
    if (r.status != SettingsFile::Read::Status::ok) return;
    const CodexConfig config(r.bytes);
    if (!config.parsed()) throw Failure{file + u' ' + notToml(config.errorLine())};
    const auto edited = removeNotify(r.bytes);
    if (!edited) throw Failure{file + u' ' + unsafe};
    write(*edited, file, report, now);
}

std::shared_ptr<SpoolDetector> CodexHookKit::detector(std::shared_ptr<HookSpool> spool) const {
    return std::make_shared<CodexNotify>(std::move(spool));
}

// ---- text helpers -------------------------------------------------------------------------

std::optional<QString> CodexHookKit::notifyLine(const QByteArray& text) {
    const CodexConfig config(text);
    const auto notify = config.notify();
    if (!notify) return std::nullopt;
    return QString::fromUtf8(text.mid(notify->keyStart, notify->valueEnd - notify->keyStart));
}

std::optional<QByteArray> CodexHookKit::addNotify(const QByteArray& text, const QString& helper) {
    const CodexConfig before(text);
    if (!before.parsed() || before.notify()) return std::nullopt;
    const QByteArray eol = lineEnding(text);
    const QByteArray lines = comment.toUtf8() + eol + "notify = [\"" +
                             tomlBasicString(helper).toUtf8() + "\", \"" + id.toUtf8() + "\"]" +
                             eol;
    QByteArray out;
    // Before the first table, so that notify is a top-level key; with an empty line after it,
    // so the table's header stays apart.
    if (const auto table = before.firstTableLine()) {
        out = text.left(*table) + lines + eol + text.mid(*table);
    } else if (!text.isEmpty() && !text.endsWith('\n')) {
        // A file that ends without a line feed keeps ending so: our lines go on a line of their
        // own and the last of them ends where the file did, so taking them out gives back its
        // last byte too.
        out = text + eol + lines.chopped(eol.size());
    } else {
        out = text + lines;
    }
    const CodexConfig after(out);
    const auto notify = after.notify();
    if (!notify || notify->strings != QStringList({helper, id}) ||
        !after.sameApartFromNotify(before))
        return std::nullopt;
    return out;
}

std::optional<QByteArray> CodexHookKit::removeNotify(const QByteArray& text) {
    const CodexConfig before(text);
    if (!before.parsed()) return std::nullopt;
    const auto notify = before.notify();
    if (!notify || !isOurs(*notify)) return text;

    qsizetype from = lineStart(text, notify->keyStart);
    qsizetype to = nextLine(text, notify->valueEnd);
    QByteArray kept;
    if (!blank(QByteArrayView(text).sliced(notify->valueEnd, to - notify->valueEnd))) {
        // Something after our value on its line is a comment of the person's: it stays there.
        qsizetype c = notify->valueEnd;
        while (c < to && (text[c] == ' ' || text[c] == '\t'))
            ++c;
        kept = text.mid(from, notify->keyStart - from) + text.mid(c, to - c);
    }
    if (from > 0) {
        const qsizetype above = lineStart(text, from - 1);
        QByteArray line = text.mid(above, from - above);
        if (line.endsWith('\n')) line.chop(1);
        if (line.endsWith('\r')) line.chop(1);
        if (line == comment.toUtf8()) from = above;
    }
    if (kept.isEmpty() && to == text.size() && !text.endsWith('\n') && from > 0 &&
        text[from - 1] == '\n') {
        // Our lines end the file without a line feed: the line end before them was ours too.
        --from;
        if (from > 0 && text[from - 1] == '\r') --from;
    }
    if (kept.isEmpty()) {
        // The empty line that the install put before the first table.
        const qsizetype after = nextLine(text, to);
        const auto table = before.firstTableLine();
        if (table && *table == after && isLineEnd(QByteArrayView(text).sliced(to, after - to)))
            to = after;
    }
    const QByteArray out = text.left(from) + kept + text.mid(to);

    const CodexConfig after(out);
    if (!after.parsed() || after.notify() || !after.sameApartFromNotify(before))
        return std::nullopt;
    return out;
}
