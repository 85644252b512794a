/*
 * Turns the holders reported by the Sys callbacks into facts-only jobs, keeping one Track per pid
 * in tracks_ across polls. Each poll refreshes or opens tracks for the current holders and picks
 * the biggest candidate output file for each. It then walks the tracks whose pid has gone,
 * dropping them or following them until follow_ seconds after release. job() builds the job from a
 * track, calling stat again for the file facts. The static helpers filter candidate paths and
 * format sizes and times.
 */
#include "jobs/SleepAssertionDetector.h"

#include "jobs/BusyAppsLog.h"
#include "jobs/JobTitles.h"
#include "platform/PlatformFacts.h"

#include <cmath>
#include <QLocale>

namespace {

// Trailing slashes are dropped first, so /exports/clip.mov/ gives clip.mov; the root / alone gives
// an empty name.
QString lastComponent(const QString& path) {
    QString p = path;
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p.mid(p.lastIndexOf(u'/') + 1);
}

// Millisecond precision; the result is negative when `to` lies before `from`.
double secondsBetween(const QDateTime& from, const QDateTime& to) {
    return double(from.msecsTo(to)) / 1000.0;
}

} // namespace

SleepAssertionDetector::SleepAssertionDetector(Sys sys) : sys_(std::move(sys)) {}

const std::set<QString>& SleepAssertionDetector::outputExtensions() {
    static const std::set<QString> extensions = {
        "mov",  "mp4", "m4v", "mkv",  "mxf", "avi", "webm", "mts",  "wav",   "aif",
        "aiff", "mp3", "m4a", "flac", "aac", "exr", "tif",  "tiff", "dpx",   "png",
        "jpg",  "psd", "gif", "zip",  "dmg", "tar", "gz",   "iso",  "blend", "fcpbundle"};
    return extensions;
}

// Only the text after the last dot counts: archive.tar.gz is checked as gz and Clip.MOV as mov,
// and a name without a dot never qualifies.
bool SleepAssertionDetector::isOutputCandidate(const QString& path) {
    if (path.contains(QStringLiteral("/Library/Caches/")) ||
        path.startsWith(QStringLiteral("/private/var/folders/")) ||
        path.startsWith(QStringLiteral("/dev/")) || PlatformFacts::isScratchPath(path))
        return false;
    const QString name = lastComponent(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0) return false;
    return outputExtensions().count(name.mid(dot + 1).toLower()) > 0;
}

QString SleepAssertionDetector::fileSize(uint64_t bytes) {
    if (bytes == 0) return QStringLiteral("Zero KB");
    if (bytes == 1) return QStringLiteral("1 byte");
    if (bytes < 1000) return QString::number(bytes) + QStringLiteral(" bytes");
    static const char* const units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    // Fraction digits grow with the unit: none for KB, one for MB, two from GB on.
    static const int digits[] = {0, 1, 2, 2, 2, 2};
    // Worked: 999,999 bytes is 999.999 KB, which rounds to 1000 and so moves on to 0.999999 MB,
    // rounded to 1.0 and shown as 1 MB. At EB the loop stops and prints whatever the number is.
    double value = double(bytes) / 1000.0;
    size_t unit = 0;
    for (;;) {
        const double scale = std::pow(10.0, digits[unit]);
        const double rounded = std::round(value * scale) / scale;
        if (rounded < 1000 || unit + 1 == std::size(units)) {
            QString text = QString::number(rounded, 'f', digits[unit]);
            // Zeros are trimmed only after a decimal point, so 4.20 becomes 4.2 while a whole
            // number such as 120 keeps its zero.
            if (text.contains(u'.')) {
                while (text.endsWith(u'0'))
                    text.chop(1);
                if (text.endsWith(u'.')) text.chop(1);
            }
            return text + u' ' + QLatin1String(units[unit]);
        }
        value /= 1000.0;
        ++unit;
    }
}

QString SleepAssertionDetector::shortTime(const QDateTime& date) {
    const QLocale locale = QLocale::system();
    QString format = locale.timeFormat(QLocale::ShortFormat);
    // Some locales' short style still carries seconds; a time of day here goes to the minute.
    for (const char* seconds : {":ss", ".ss", ":s"})
        format.remove(QLatin1String(seconds));
    return locale.toString(date.toLocalTime().time(), format);
}

std::vector<JobUpdate> SleepAssertionDetector::poll(const QDateTime& now, const JobTable&) {
    std::vector<JobUpdate> held, followed;
    // A missing holders source yields no holders, which sends every track down the release path
    // below.
    const std::vector<Holder> holders = sys_.holders ? sys_.holders() : std::vector<Holder>{};
    std::set<int32_t> present;

    for (const Holder& holder : holders) {
        present.insert(holder.pid);
        auto found = tracks_.find(holder.pid);
        // A new pid starts a track with since and lastSeen both now; an existing track keeps its
        // since and its earlier output.
        Track track = found != tracks_.end() ? found->second : Track{holder, now, now, {}, {}};
        // Holding again before the track was dropped continues it; its start stays.
        track.lastSeen = now;
        track.releasedAt.reset();

        std::vector<QString> candidates;
        if (sys_.writing)
            for (const QString& path : sys_.writing(holder.pid))
                if (isOutputCandidate(path)) candidates.push_back(path);
        // With no candidates on this poll, the output found earlier is kept.
        if (!candidates.empty()) {
            // The biggest file is the work product; an unreadable one counts as empty, and on
            // equal sizes the first listed wins.
            std::optional<QString> best;
            uint64_t bestSize = 0;
            for (const QString& path : candidates) {
                const auto st = sys_.stat ? sys_.stat(path) : std::nullopt;
                const uint64_t size = st ? st->size : 0;
                // Strictly greater keeps the first of equal sizes; !best lets a first file of size
                // zero still be chosen.
                if (!best || size > bestSize) {
                    best = path;
                    bestSize = size;
                }
            }
            track.output = best;
        }
        tracks_[holder.pid] = track;

        // While it holds, a track is listed only once it has held minHold_ seconds and has an
        // output.
        if (secondsBetween(track.since, now) >= minHold_ && track.output)
            held.push_back(JobUpdate::upsert(job(track, now)));
    }

    if (telemetry_) {
        std::vector<QString> keys;
        keys.reserve(holders.size());
        for (const Holder& holder : holders)
            keys.push_back(holder.bundleID ? *holder.bundleID : holder.name);
        telemetry_->observe(keys, now);
    }

    for (auto it = tracks_.begin(); it != tracks_.end();) {
        Track& track = it->second;
        if (present.count(it->first)) {
            ++it;
            continue;
        }
        const double heldFor = secondsBetween(track.since, track.lastSeen);
        // Worked with the defaults: a holder seen from 10:00:00 to 10:00:50 held for 50 s and is
        // dropped unlisted, and one seen for 13 hours with no output is dropped as well. One that
        // held between a minute and 12 hours is followed even with no output, as a process job.
        if (heldFor < minHold_ || (heldFor > maxHold_ && !track.output)) {
            it = tracks_.erase(it);
            continue;
        }
        // The hold ended at the last poll that still saw it, not at this one.
        if (!track.releasedAt) track.releasedAt = track.lastSeen;
        followed.push_back(JobUpdate::upsert(job(track, now)));
        // The upsert above still goes out on the poll that erases the track: released at 10:05:00
        // with follow 120, it is last listed, then erased, at the first poll at or after 10:07:00.
        if (secondsBetween(*track.releasedAt, now) >= follow_)
            it = tracks_.erase(it);
        else
            ++it;
    }

    // Current holders come first in the result, followed tracks after them.
    held.insert(held.end(), std::make_move_iterator(followed.begin()),
                std::make_move_iterator(followed.end()));
    return held;
}

Job SleepAssertionDetector::job(const Track& track, const QDateTime& now) const {
    Job job;
    // A held track gets a since fact; a released one states when it stopped and how long it held,
    // from since to releasedAt.
    if (!track.releasedAt) {
        job.facts.push_back({Job::Fact::Kind::preventingSleep,
                             QStringLiteral("Preventing sleep since ") + shortTime(track.since),
                             track.since});
    } else {
        job.facts.push_back({Job::Fact::Kind::stoppedPreventingSleep,
                             QStringLiteral("Stopped preventing sleep at ") +
                                 shortTime(*track.releasedAt) + QStringLiteral(", after ") +
                                 Job::Fact::span(secondsBetween(track.since, *track.releasedAt)),
                             *track.releasedAt});
    }
    if (track.output) {
        const QString fileName = lastComponent(*track.output);
        // stat runs again here, so the size and last write are as of this poll; a file that has
        // vanished gets a no-longer-exists fact dated now.
        const auto st = sys_.stat ? sys_.stat(*track.output) : std::nullopt;
        if (!st)
            job.facts.push_back(
                {Job::Fact::Kind::file, fileName + QStringLiteral(" no longer exists"), now});
        else
            job.facts.push_back({Job::Fact::Kind::file,
                                 fileName + QStringLiteral(" last written ") +
                                     shortTime(st->modified) + QStringLiteral(", ") +
                                     fileSize(st->size),
                                 st->modified});
    }

    const Holder& holder = track.holder;
    // The pid and the start second keep the id stable across polls; a pid whose track was dropped
    // and that holds again gets a new since, and so a new id.
    job.id = QStringLiteral("assert:") + QString::number(holder.pid) + u':' +
             QString::number(Job::wireSeconds(track.since));
    job.source = holder.name;
    job.sourceID = holder.bundleID;
    job.title = track.output ? lastComponent(*track.output) : holder.name;
    if (track.output)
        job.detail = JobTitles::homeRelative(*track.output);
    else if (holder.cwd)
        job.detail = JobTitles::homeRelative(*holder.cwd);
    job.kind = track.output ? Job::Kind::export_ : Job::Kind::process;
    job.startedAt = track.since;
    job.endedAt = track.releasedAt;
    // since is set to now on every poll, while startedAt stays at the first sighting.
    job.since = now;
    // Keyed by what holds sleep, never by its working folder: a desktop program works in the
    // home folder, and folder keys would let any agent job under the home hide it.
    job.dedupeKey = holder.bundleID ? QStringLiteral("app:") + *holder.bundleID
                    : holder.path   ? QStringLiteral("app:") + *holder.path
                                    : QStringLiteral("pid:") + QString::number(holder.pid);
    job.priority = 1;
    job.pid = holder.pid;
    job.detector = name();
    return job;
}
