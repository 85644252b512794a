/*
 * Reads a runner's Worker logs. `jobs` lists the "_diag" folder, takes up to the four newest logs,
 * and through the shared `LogCache` reads each log's head for the job header and its tail for the
 * result line. `header` pulls out the JSON job message that follows a fixed mark and maps its
 * context entries onto a `Job`. `result` finds the last result line and its timestamp. `selfTest`
 * checks both parsers on built-in log text.
 */
#include "workspace/RunnerJobs.h"

#include "platform/SelfTestOutput.h"
#include "platform/SmallFile.h"

#include <algorithm>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace RunnerJobs {
namespace {

const QString& jobMessageMark() {
    static const QString mark = QStringLiteral("] Job message:\n");
    return mark;
}

const QString& resultPhrase() {
    static const QString phrase = QStringLiteral("Job result after all job steps finish: ");
    return phrase;
}

// Reads `count` decimal digits at `at`; -1 when any of them is not a digit.
int digits(QStringView text, qsizetype at, int count) {
    // Callers check the text's length first. For example, digits("0923", 0, 2) is 9, and "0x"
    // gives -1.
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = text[at + i];
        if (c < u'0' || c > u'9') return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

std::optional<QDateTime> utc(int y, int mo, int d, int h, int mi, int s) {
    // Any -1 from `digits` is rejected here. QDate and QTime then reject out-of-range parts such
    // as month 13 or second 60.
    if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || s < 0) return std::nullopt;
    const QDate date(y, mo, d);
    const QTime time(h, mi, s);
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

// "yyyyMMdd-HHmmss", the stamp in a log file's name.
std::optional<QDateTime> stampDate(QStringView t) {
    // The stamp is eight date digits, a dash at index 8, then six time digits, so the fields start
    // at 0, 4, 6, 9, 11 and 13.
    if (t.size() != 15 || t[8] != u'-') return std::nullopt;
    return utc(digits(t, 0, 4), digits(t, 4, 2), digits(t, 6, 2), digits(t, 9, 2), digits(t, 11, 2),
               digits(t, 13, 2));
}

// "yyyy-MM-dd HH:mm:ss", the stamp at the start of a log line.
std::optional<QDateTime> lineDate(QStringView t) {
    if (t.size() != 19 || t[4] != u'-' || t[7] != u'-' || t[10] != u' ' || t[13] != u':' ||
        t[16] != u':')
        return std::nullopt;
    return utc(digits(t, 0, 4), digits(t, 5, 2), digits(t, 8, 2), digits(t, 11, 2),
               digits(t, 14, 2), digits(t, 17, 2));
}

// A line's time: the text between its opening "[" and the first "Z".
std::optional<QDateTime> logDate(QStringView line) {
    if (!line.startsWith(u'[')) return std::nullopt;
    const qsizetype z = line.indexOf(u'Z');
    if (z < 0) return std::nullopt;
    // The text between "[" and the first "Z" must be exactly the 19-character line stamp. A line
    // whose first Z lies elsewhere gives no time.
    return lineDate(line.mid(1, z - 1));
}

// A decimal integer with an optional sign and nothing else.
std::optional<qint64> decimal(const QString& text) {
    qsizetype i = 0;
    // A lone "+" or "-" and the empty string are refused. toLongLong still rejects values beyond
    // the 64-bit range.
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) ++i;
    if (i == text.size()) return std::nullopt;
    for (qsizetype j = i; j < text.size(); ++j)
        if (text[j] < u'0' || text[j] > u'9') return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return value;
}

// Spaces and tabs, not line breaks.
bool isBlank(QChar c) {
    // Separator_Space covers the plain space and the other Unicode spaces; "\r" is not blank and
    // stays.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmedBlanks(QStringView s) {
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b).toString();
}

// The context entries ("k" to "v") of the job message, later keys replacing earlier ones.
std::map<QString, QString> contextEntries(const QJsonObject& message) {
    std::map<QString, QString> out;
    const QJsonValue context = message.value(QLatin1StringView("contextData"));
    if (!context.isObject()) return out;
    const QJsonValue github = context.toObject().value(QLatin1StringView("github"));
    if (!github.isObject()) return out;
    const QJsonValue d = github.toObject().value(QLatin1StringView("d"));
    if (!d.isArray()) return out;
    for (const QJsonValue& entry : d.toArray()) {
        if (!entry.isObject()) continue;
        const QJsonValue k = entry.toObject().value(QLatin1StringView("k"));
        const QJsonValue v = entry.toObject().value(QLatin1StringView("v"));
        // Entries with an empty value are skipped, so an empty head_ref never hides ref_name.
        if (!k.isString() || !v.isString() || v.toString().isEmpty()) continue;
        out[k.toString()] = v.toString();
    }
    return out;
}

std::optional<QString> entry(const std::map<QString, QString>& k, const char* key) {
    auto it = k.find(QString::fromLatin1(key));
    if (it == k.end()) return std::nullopt;
    return it->second;
}

} // namespace

std::optional<Job> header(const QString& log, const QString& file) {
    const qsizetype mark = log.indexOf(jobMessageMark());
    if (mark < 0) return std::nullopt;
    const qsizetype start = mark + jobMessageMark().size();
    // The JSON ends where the next log line starts, at a newline followed by "[20". With no such
    // line it runs to the end of the text, and a header cut off mid-write fails to parse.
    const qsizetype next = log.indexOf(QLatin1StringView("\n[20"), start);
    const QStringView json = QStringView(log).mid(start, next < 0 ? -1 : next - start);

    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject message = doc.object();
    const QJsonValue display = message.value(QLatin1StringView("jobDisplayName"));
    if (!display.isString() || display.toString().isEmpty()) return std::nullopt;

    Job job;
    job.name = display.toString();
    const std::map<QString, QString> k = contextEntries(message);
    const std::optional<QString> ref = entry(k, "ref_name");
    // A pull-request ref_name looks like "12/merge". Dropping its six-character suffix gives pr
    // 12; a non-numeric part leaves pr absent.
    if (ref && ref->endsWith(QLatin1StringView("/merge")))
        job.pr = decimal(ref->left(ref->size() - 6));
    // Without head_ref, ref_name becomes the branch only when no PR number was found, so
    // "12/merge" is never taken as a branch.
    if (auto head = entry(k, "head_ref"))
        job.branch = head;
    else if (!job.pr)
        job.branch = ref;
    job.workflow = entry(k, "workflow");
    if (auto run = entry(k, "run_number")) job.run = decimal(*run);
    job.event = entry(k, "event_name");
    // Drops the seven-character "Worker_" prefix and keeps the 15-character stamp from names
    // shaped "Worker_yyyyMMdd-HHmmss-...".
    job.started = stampDate(QStringView(file).mid(7).left(15));
    return job;
}

std::optional<Outcome> result(const QString& tail) {
    const QStringList lines = tail.split(u'\n');
    // Searches from the last line back, so the newest result line wins. If that line has an empty
    // word, the search ends with no outcome and earlier lines are not checked.
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const QString& line = lines[i];
        const qsizetype at = line.indexOf(resultPhrase());
        if (at < 0) continue;
        QString word = trimmedBlanks(QStringView(line).mid(at + resultPhrase().size()));
        if (word.isEmpty()) return std::nullopt;
        return Outcome{std::move(word), logDate(line)};
    }
    return std::nullopt;
}

LogCache& LogCache::shared() {
    static LogCache* cache = new LogCache; // kept for the life of the process
    return *cache;
}

std::optional<Job> LogCache::header(const QString& path) {
    {
        std::lock_guard guard(lock_);
        // The cache is checked under the lock, and the file is then read without it. Two threads
        // may read the same log, but they store equal values.
        if (auto it = headers_.find(path); it != headers_.end()) return it->second;
    }
    const std::optional<QByteArray> bytes = SmallFile::head(path, headerBytes);
    // Unreadable files and text without a whole header return absent and are not stored, so the
    // next call reads the file again.
    if (!bytes) return std::nullopt;
    std::optional<Job> job =
        RunnerJobs::header(QString::fromUtf8(*bytes), QFileInfo(path).fileName());
    if (!job) return std::nullopt;
    std::lock_guard guard(lock_);
    // The map is emptied whole once it holds `limit` entries, so it never holds more than 65.
    // Results follow the same rule below.
    if (headers_.size() >= limit) headers_.clear();
    headers_[path] = *job;
    return job;
}

std::optional<Outcome> LogCache::result(const QString& path) {
    {
        std::lock_guard guard(lock_);
        if (auto it = results_.find(path); it != results_.end()) return it->second;
    }
    const std::optional<QByteArray> bytes = SmallFile::tail(path, resultBytes);
    if (!bytes) return std::nullopt;
    std::optional<Outcome> found = RunnerJobs::result(QString::fromUtf8(*bytes));
    if (!found) return std::nullopt;
    std::lock_guard guard(lock_);
    if (results_.size() >= limit) results_.clear();
    results_[path] = *found;
    return found;
}

std::size_t LogCache::headerCount() const {
    std::lock_guard guard(lock_);
    return headers_.size();
}

std::size_t LogCache::resultCount() const {
    std::lock_guard guard(lock_);
    return results_.size();
}

Jobs jobs(const QString& runnerDir, bool working) {
    const QDir diag(runnerDir + QStringLiteral("/_diag"));
    QStringList names;
    // System and hidden files are listed too. Only names that start with "Worker_" and end in
    // ".log" are kept.
    for (const QString& name : diag.entryList(QDir::Files | QDir::System | QDir::Hidden)) {
        if (name.startsWith(QLatin1StringView("Worker_")) &&
            name.endsWith(QLatin1StringView(".log")))
            names << name;
    }
    // Plain descending order puts the newest stamp first.
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b) > 0; });

    Jobs out;
    LogCache& cache = LogCache::shared();
    for (qsizetype i = 0; i < std::min<qsizetype>(names.size(), 4); ++i) {
        const QString path = diag.filePath(names[i]);
        std::optional<Job> job = cache.header(path);
        if (!job) continue;
        // The first log with a result becomes `last` and ends the scan. Older logs are not read,
        // and `current` keeps whatever an earlier pass set.
        if (std::optional<Outcome> done = cache.result(path)) {
            job->result = done->result;
            job->ended = done->at;
            out.last = std::move(job);
            return out;
        }
        // `current` comes only from the newest log, and only while the worker runs and that log
        // has no result yet.
        if (i == 0 && working) out.current = std::move(job);
    }
    return out;
}

bool selfTest() {
    const QString prefix = QStringLiteral("RunnerJobs");
    // Each report's return value is folded into `all`, so a single false makes the whole test
    // false.
    auto report = [&](const char* label, bool passed) {
        return SelfTestOutput::report(prefix, QString::fromUtf8(label), passed);
    };

    const QString message = QStringLiteral(R"({
  "jobDisplayName": "Verify",
  "contextData": {
    "github": {
      "t": 2,
      "d": [%1]
    }
  }
})");
    // Wraps the message between a job-message line and a later log line, so the "\n[20" end of the
    // JSON is exercised.
    auto fixture = [&](const QStringList& entries) {
        return QStringLiteral("[2026-09-23 12:49:07Z INFO Worker] Job message:\n") +
               message.arg(entries.join(QStringLiteral(", "))) +
               QStringLiteral("\n[2026-09-23 12:49:08Z INFO Worker] Waiting to receive the job "
                              "message.");
    };
    auto d = [](const char* k, const char* v) {
        return QStringLiteral(R"({"k": "%1", "v": "%2"})")
            .arg(QLatin1StringView(k), QLatin1StringView(v));
    };
    const QString file = QStringLiteral("Worker_20260923-124907-utc.log");
    const QString pullRequest =
        fixture({d("workflow", "CI"), d("run_number", "4954"), d("event_name", "pull_request"),
                 d("head_ref", "feat/dev-menu"), d("ref_name", "1903/merge"),
                 d("repository", "owner/repo")});
    // This fixture has no head_ref, so the branch comes from ref_name and no PR number is found.
    const QString push =
        fixture({d("workflow", "CI"), d("run_number", "4954"), d("event_name", "pull_request"),
                 d("ref_name", "main"), d("repository", "owner/repo")});

    bool all = true;
    const std::optional<Job> pr = header(pullRequest, file);
    all &= report("pull request header", pr && pr->name == u"Verify" && pr->workflow == u"CI" &&
                                             pr->run == 4954 && pr->pr == 1903 &&
                                             pr->branch == u"feat/dev-menu" &&
                                             pr->event == u"pull_request");
    all &= report("started from the file name",
                  pr && pr->started &&
                      *pr->started == QDateTime(QDate(2026, 9, 23), QTime(12, 49, 7), Qt::UTC));
    const std::optional<Job> onPush = header(push, file);
    all &= report("push: the branch is ref_name, no PR",
                  onPush && onPush->branch == u"main" && !onPush->pr);
    all &= report("no header, no job",
                  !header(QStringLiteral("[2026-09-23 12:49:07Z INFO Worker] starting\n"),
                          QStringLiteral("x")));
    all &= report("a half-written header is not a job",
                  !header(QStringLiteral("] Job message:\n{\n  \"jobDisplayName\": \"Ver"),
                          QStringLiteral("x")));
    const std::optional<Outcome> done =
        result(QStringLiteral("[2026-09-23 12:49:42Z INFO JobRunner] Job result after all job "
                              "steps finish: Failed\n[2026-09-23 12:49:46Z INFO Worker] Job "
                              "completed.\n"));
    all &= report("result and when",
                  done && done->result == u"Failed" && done->at &&
                      *done->at == QDateTime(QDate(2026, 9, 23), QTime(12, 49, 42), Qt::UTC));
    all &= report(
        "still running: no result",
        !result(QStringLiteral("[2026-09-23 12:49:42Z INFO StepsRunner] Processing step\n")));
    return all;
}

} // namespace RunnerJobs
