#include "jobs/MediaEncoderLog.h"

#include "jobs/JobTitles.h"
#include "platform/Paths.h"
#include "platform/SmallFile.h"

#include <cmath>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isLineBreak(QChar c) {
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85) ||
           c == QChar(0x2028) || c == QChar(0x2029);
}

// Spaces and tabs, not line breaks.
bool isBlank(QChar c) {
    return c == u'\t' || (c.category() == QChar::Separator_Space);
}

QStringView trimBlanks(QStringView s) {
    qsizetype a = 0, b = s.size();
    while (a < b && isBlank(s[a]))
        ++a;
    while (b > a && isBlank(s[b - 1]))
        --b;
    return s.mid(a, b - a);
}

std::vector<QStringView> lines(const QString& text) {
    std::vector<QStringView> out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isLineBreak(text[i])) continue;
        out.push_back(QStringView(text).mid(start, i - start));
        start = i + 1;
    }
    out.push_back(QStringView(text).mid(start));
    return out;
}

bool beginsWithLabel(const QString& lower, const char* label) {
    const QString bare = QString::fromLatin1(label);
    return lower.startsWith(QStringLiteral("- ") + bare) || lower.startsWith(bare);
}

QString lastComponent(const QString& path) {
    QString p = path;
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p.mid(p.lastIndexOf(u'/') + 1);
}

} // namespace

MediaEncoderLog::MediaEncoderLog(Logs logs)
    : logs_(logs ? std::move(logs) : Logs([] { return findLogs(); })) {}

std::vector<JobUpdate> MediaEncoderLog::poll(const QDateTime& now, const JobTable& jobs) {
    std::vector<JobUpdate> updates;
    if (!armed_)
        for (const auto& entry : jobs)
            if (entry.second.sourceID == encoderID) armed_ = true;
    if (!armed_) return updates;

    for (const QString& path : logs_()) {
        // Opened without blocking on whatever sits at the log's name (a pipe is skipped).
        struct stat st {};
        const int file = SmallFile::openRegular(path, &st);
        if (file < 0) continue;
        const uint64_t end = st.st_size > 0 ? uint64_t(st.st_size) : 0;
        const auto stored = offsets_.find(path);
        // Text already in a log when it is first seen is never read.
        uint64_t start = stored != offsets_.end() ? stored->second : end;
        offsets_[path] = end;
        // A log that shrank was started over: nothing is read now, and the offset follows it.
        if (start >= end) {
            ::close(file);
            continue;
        }
        // A log that gained more than a poll's worth keeps its newest text, from the first
        // whole line on: the results the encoder wrote last.
        // (The byte before the cut comes along, so a line that begins right there is kept.)
        const bool cut = end - start > uint64_t(maxReadBytes);
        if (cut) start = end - uint64_t(maxReadBytes) - 1;
        // Only up to the end just stored: whatever the encoder appends meanwhile is read at
        // the next poll, once, not now and again then.
        QByteArray bytes = SmallFile::readAt(file, qint64(start), qint64(end - start));
        ::close(file);
        if (cut) {
            const qsizetype lineEnd = bytes.indexOf('\n');
            bytes = lineEnd < 0 ? QByteArray() : bytes.mid(lineEnd + 1);
        }
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8.decode(bytes);
        for (Job& job : parse(text, now))
            updates.push_back(JobUpdate::upsert(std::move(job)));
    }
    return updates;
}

std::vector<QString> MediaEncoderLog::findLogs() {
    const QDir folder(Paths::home() + QStringLiteral("/Documents/Adobe/Adobe Media Encoder"));
    std::vector<QString> out;
    const QStringList entries = folder.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        const QString log = folder.filePath(entry) + QStringLiteral("/AMEEncodingLog.txt");
        if (QFileInfo(log).isFile()) out.push_back(log);
    }
    return out;
}

std::vector<Job> MediaEncoderLog::parse(const QString& text, const QDateTime& now) {
    std::vector<Job> jobs;
    std::set<QString> ids;
    std::optional<QString> output, source;
    double spent = 0; // an encoding time that is missing or unreadable counts as none
    const std::vector<QStringView> all = lines(text);
    for (size_t index = 0; index < all.size(); ++index) {
        const QStringView line = trimBlanks(all[index]);
        std::optional<QString> value;
        if (const qsizetype colon = line.indexOf(u':'); colon >= 0) {
            const QStringView rest = trimBlanks(line.mid(colon + 1));
            if (!rest.isEmpty()) value = rest.toString();
        }
        const QString lower = line.toString().toLower();
        if (beginsWithLabel(lower, "output file:")) {
            output = value;
        } else if (beginsWithLabel(lower, "source file:")) {
            source = value;
        } else if (beginsWithLabel(lower, "encoding time:")) {
            spent = value ? seconds(*value).value_or(0.0) : 0.0;
        } else if (lower.contains(QStringLiteral("file successfully encoded")) ||
                   lower.contains(QStringLiteral("encoding failed")) ||
                   lower.contains(QStringLiteral("stopped encoding")) ||
                   lower.contains(QStringLiteral("encoding cancelled"))) {
            Job job;
            const bool done = lower.contains(QStringLiteral("successfully"));
            const bool failed = !done && lower.contains(QStringLiteral("failed"));
            const QString path = output   ? *output
                                 : source ? *source
                                          : QStringLiteral("Media Encoder job");
            job.id = QStringLiteral("ame:") + path + u':' + QString::number(Job::wireSeconds(now));
            // Two results that name the same file (or none) in one read would share an id and
            // one of them would be lost; the line's index tells them apart.
            if (ids.count(job.id)) job.id += u':' + QString::number(index);
            ids.insert(job.id);
            job.source = QStringLiteral("Adobe Media Encoder");
            job.sourceID = encoderID;
            job.title = lastComponent(path);
            job.detail = JobTitles::homeRelative(path);
            job.kind = Job::Kind::export_;
            job.state = done ? Job::done() : failed ? Job::failed() : Job::cancelled();
            job.startedAt = now.addMSecs(-qint64(spent * 1000.0));
            job.endedAt = now;
            job.since = now;
            if (done) job.output = output;
            job.note = done     ? QStringLiteral("File Successfully Encoded (its log)")
                       : failed ? QStringLiteral("Encoding Failed (its log)")
                                : QStringLiteral("Stopped encoding (its log)");
            job.dedupeKey = QStringLiteral("app:") + encoderID;
            job.priority = 3;
            job.detector = QStringLiteral("exact:media-encoder-log");
            jobs.push_back(std::move(job));
            output.reset();
            source.reset();
            spent = 0;
        }
    }
    return jobs;
}

std::optional<double> MediaEncoderLog::seconds(const QString& text) {
    std::vector<double> numbers;
    for (const QString& piece : text.split(u':', Qt::SkipEmptyParts)) {
        bool ok = false;
        const double n = trimBlanks(piece).toString().toDouble(&ok);
        if (ok && std::isfinite(n)) numbers.push_back(n);
    }
    if (numbers.size() != 3) return std::nullopt;
    const double total = numbers[0] * 3600 + numbers[1] * 60 + numbers[2];
    // A time no encode can take (beyond a few centuries) would not fit a date; it counts as
    // none.
    if (!std::isfinite(total) || std::abs(total) > 1e10) return std::nullopt;
    return total;
}
