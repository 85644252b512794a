/*
 * Turns the progress file an agent keeps in a worktree root into one of three answers: progress,
 * nothing there, or there but unreadable. state() reads the file under a size cap and hands its
 * bytes and modification time to parse(), which needs a JSON object holding at least a goal, a
 * state or a subtasks list. parse() clips every shown text by graphemes and derives the counts and
 * the next step from the subtasks. selfTest() runs fixed cases through parse() and state(),
 * writing into a scratch folder for the file outcomes.
 */
#include "workspace/AgentStatusReader.h"

#include "platform/AtomicFile.h"
#include "platform/SelfTestOutput.h"
#include "platform/SmallFile.h"

#include <functional>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBoundaryFinder>

namespace AgentStatusReader {
namespace {

// The file is written by agents for display; anything larger is not a progress file, and
// reading it whole on every refresh would cost memory for nothing.
constexpr qint64 kFileCap = 1024 * 1024;
// Limits in graphemes, including the closing "…". Only the first kMaxSteps subtasks are listed,
// but all of them are counted.
constexpr int kGoalChars = 140;
constexpr int kTargetChars = 160;
constexpr int kStepChars = 110;
constexpr int kNextChars = 100;
constexpr qsizetype kMaxSteps = 14;

// Clips to `limit` characters as a person sees them: the first limit - 1 and "…".
QString clip(const QString& s, int limit) {
    // Counts user-perceived characters, so an emoji or an accented letter counts as one.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    int count = 0;
    qsizetype cut = 0;
    // Example with limit 5 and "abcdefg": at count 4 the cut is set to 4, and at count 6 the
    // result is "abcd…", five graphemes. A text of exactly `limit` graphemes comes back unchanged.
    for (qsizetype pos = finder.toNextBoundary(); pos > 0; pos = finder.toNextBoundary()) {
        ++count;
        if (count == limit - 1) cut = pos;
        if (count > limit) return s.left(cut) + QStringLiteral("…");
    }
    return s;
}

// Only a JSON string counts; a number, null or missing key reads as absent.
std::optional<QString> string(const QJsonObject& o, QLatin1StringView key) {
    const QJsonValue v = o.value(key);
    if (!v.isString()) return std::nullopt;
    return v.toString();
}

// "text" wins over "title", so both step schemas read alike. An entry with neither has no wording.
std::optional<QString> wording(const QJsonObject& entry) {
    if (auto text = string(entry, QLatin1StringView("text"))) return text;
    return string(entry, QLatin1StringView("title"));
}

// Only a JSON true ticks a step; a number in its place does not.
bool ticked(const QJsonObject& entry) {
    const QJsonValue v = entry.value(QLatin1StringView("done"));
    return v.isBool() && v.toBool();
}

// An internet date and time: "2026-09-19T19:15:00Z" or with an offset such as "+02:00",
// optionally with fractional seconds.
std::optional<QDateTime> date(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    // Built once and reused. Groups: 7 is the fraction, 8 is "Z", 9 is the offset's sign, and 10
    // and 11 are its hours and minutes.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,9}))?(?:(Z)|([+-])(\d{2}):(\d{2}))\z)"));
    const QRegularExpressionMatch m = pattern.match(*text);
    if (!m.hasMatch()) return std::nullopt;
    auto num = [&](int i) { return m.capturedView(i).toInt(); };
    const QDate day(num(1), num(2), num(3));
    int ms = 0;
    // The fraction becomes milliseconds: ".5" becomes "500", which is 500, and ".123456" keeps
    // "123".
    if (m.hasCaptured(7)) ms = m.captured(7).leftJustified(3, u'0').left(3).toInt();
    const QTime time(num(4), num(5), num(6), ms);
    // Rejects dates the pattern lets through, such as "02-30" or hour 25.
    if (!day.isValid() || !time.isValid()) return std::nullopt;
    int offset = 0;
    // Without "Z", the offset is read: "+02:00" gives 7200 s and "-05:30" gives -19800 s. The
    // result is then converted to UTC.
    if (!m.hasCaptured(8)) {
        const int hours = num(10), minutes = num(11);
        if (hours > 23 || minutes > 59) return std::nullopt;
        offset = (hours * 60 + minutes) * 60 * (m.capturedView(9) == u"-" ? -1 : 1);
    }
    return QDateTime(day, time, Qt::OffsetFromUTC, offset).toUTC();
}

} // namespace

std::optional<WorktreeProgress> parse(const QByteArray& bytes,
                                      const std::optional<QDateTime>& fileDate) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // A torn write or a top-level array ends here. state() reports that as unreadable.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject root = doc.object();

    std::vector<QJsonObject> entries;
    const QJsonValue subtasks = root.value(QLatin1StringView("subtasks"));
    if (subtasks.isArray()) {
        for (const QJsonValue& v : subtasks.toArray()) {
            // A single non-object entry discards the whole list, as if there were no subtasks.
            if (!v.isObject()) {
                entries.clear();
                break;
            }
            entries.push_back(v.toObject());
        }
    }

    WorktreeProgress out;
    if (auto goal = string(root, QLatin1StringView("goal"))) out.goal = clip(*goal, kGoalChars);
    out.state = string(root, QLatin1StringView("state"));
    // {"foo":1} has none of goal, state or subtasks, and gives no progress.
    if (!out.goal && !out.state && entries.empty()) return std::nullopt;

    // Entries without wording are skipped, so fewer than kMaxSteps may be listed even when more
    // exist.
    for (size_t i = 0; i < entries.size() && qsizetype(i) < kMaxSteps; ++i) {
        if (auto text = wording(entries[i]))
            out.steps.push_back({clip(*text, kStepChars), ticked(entries[i])});
    }
    // done and total cover every entry, including those past the cap and those without wording.
    for (const QJsonObject& e : entries)
        if (ticked(e)) ++out.done;
    out.total = int(entries.size());
    // The next step is the first unticked entry. If that entry has no wording, next stays empty
    // instead of moving on to a later one.
    for (const QJsonObject& e : entries) {
        if (ticked(e)) continue;
        if (auto text = wording(e)) out.next = clip(*text, kNextChars);
        break;
    }
    out.pr = string(root, QLatin1StringView("pr"));
    if (auto target = string(root, QLatin1StringView("target")))
        out.target = clip(*target, kTargetChars);
    out.updated = date(string(root, QLatin1StringView("updatedAt")));
    // The file's modification time stands in for a missing or malformed updatedAt.
    if (!out.updated) out.updated = fileDate;
    return out;
}

FileState state(const QString& root) {
    const SmallFile::Result file =
        SmallFile::read(root + QStringLiteral("/.agent-status.json"), kFileCap);
    switch (file.outcome) {
    case SmallFile::Outcome::absent:
        return FileState::none();
    case SmallFile::Outcome::refused: // a FIFO, a device or a huge file: there, but no progress
        return FileState::unreadable();
    case SmallFile::Outcome::read:
        break;
    }
    // A file that was read but parses to nothing is unreadable, which differs from none.
    if (auto progress = parse(file.bytes, file.modified)) return FileState::ok(*progress);
    return FileState::unreadable();
}

// Each case pairs a label with a check. The file cases share one temporary folder, and "no file"
// runs before the torn file is written into it.
bool selfTest() {
    auto parsed = [](const char* json, std::optional<QDateTime> fileDate = std::nullopt) {
        return parse(QByteArray(json), fileDate);
    };
    const QByteArray torn = "{\"goal\":\"g\",\"subtas";
    const QString prLink = QStringLiteral("https://github.com/acme/shop/pull/42");
    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/as-XXXXXX"));

    using Case = std::pair<const char*, std::function<bool()>>;
    const std::vector<Case> cases = {
        {"`text` schema: 1/2, next is step two",
         [&] {
             auto p = parsed(R"({"goal":"g","state":"in_progress","subtasks":[)"
                             R"({"text":"one","done":true},{"text":"two","done":false}]})");
             return p && p->done == 1 && p->total == 2 && p->next == u"two";
         }},
        {"`title` schema + done + pr",
         [&] {
             const QByteArray json = R"({"goal":"g","state":"done","pr":")" + prLink.toUtf8() +
                                     R"(","subtasks":[{"title":"one","done":true}]})";
             auto p = parse(json, std::nullopt);
             return p && p->finished() && p->pr == prLink && !p->next;
         }},
        {"all steps ticked counts as done without state",
         [&] {
             auto p = parsed(R"({"subtasks":[{"text":"a","done":true}]})");
             return p && p->finished();
         }},
        {"blocked is reported",
         [&] {
             auto p = parsed(R"({"goal":"g","state":"blocked"})");
             return p && p->state == u"blocked";
         }},
        {"torn write → no progress, no crash", [&] { return !parse(torn, std::nullopt); }},
        {"unrelated JSON → no progress", [&] { return !parsed(R"({"foo":1})"); }},
        {"missing file → no progress",
         [&] { return !state(QStringLiteral("/nonexistent/worktree")).progress(); }},
        {"target, both step schemas in order, updatedAt parsed",
         [&] {
             auto p =
                 parsed(R"({"goal":"g","target":"proof","updatedAt":"2026-09-19T19:15:00Z",)"
                        R"("subtasks":[{"text":"a","done":true},{"title":"b","done":false}]})");
             return p && p->target == u"proof" && p->steps.size() == 2 &&
                    p->steps[0] == WorktreeProgress::Step{QStringLiteral("a"), true} &&
                    p->steps[1] == WorktreeProgress::Step{QStringLiteral("b"), false} &&
                    p->updated.has_value();
         }},
        {"no updatedAt → falls back to the file's mtime",
         [&] {
             const QDateTime fileDate = QDateTime::fromSecsSinceEpoch(1'000'000, Qt::UTC);
             auto p = parsed(R"({"goal":"g"})", fileDate);
             return p && p->updated == fileDate;
         }},
        {"no file → .none", [&] { return scratch.isValid() && state(scratch.path()).isNone(); }},
        {"torn file → .unreadable (not .none)",
         [&] {
             // Writes the truncated JSON through AtomicFile, so state() sees the whole torn text.
             AtomicFile::replace(scratch.path() + QStringLiteral("/.agent-status.json"), torn);
             return state(scratch.path()).isUnreadable();
         }},
        {"long goal is clipped",
         [&] {
             const QByteArray json = "{\"goal\":\"" + QByteArray(400, 'x') + "\"}";
             auto p = parse(json, std::nullopt);
             // 400 'x' become 139 'x' plus "…". Since "…" is one UTF-16 unit, size() equals
             // kGoalChars.
             return p && p->goal && p->goal->size() == kGoalChars;
         }},
    };
    return SelfTestOutput::reportCases(QString(), cases);
}

} // namespace AgentStatusReader
