// The media encoder's log: parsing result blocks, and reading only what a real log file gained
// since the previous poll, once the encoder has been seen.

#include "jobs/MediaEncoderLog.h"
#include "jobs/JobRegistry.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Fixed instant used as now; its epoch seconds appear in the job ids expected below.
const QDateTime t0 = QDateTime::fromSecsSinceEpoch(2'000'000'000, Qt::UTC);

// One complete result block: a timestamped header, indented " - Label: value" lines, and a closing
// result line. Its Encoding Time 00:12:03 is 12*60+3 = 723 seconds, the span checked between
// startedAt and endedAt.
const QByteArray block = "09/28/2026 10:02:11 AM : Queue Started\n"
                         " - Source File: /Users/x/Movies/raw.mov\n"
                         " - Output File: /Users/x/Movies/raw_1.mp4\n"
                         " - Preset Used: Match Source - H.264\n"
                         " - Encoding Time: 00:12:03\n"
                         "09/28/2026 10:14:14 AM : File Successfully Encoded\n";

// Appends raw bytes, recording a fatal failure in the calling test if the file cannot be opened;
// the file closes as f leaves scope, so the bytes are written before the next poll.
void append(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(bytes);
}

// A job table holding one job whose sourceID is the encoder's id; passing it to poll is what arms
// the detector.
JobTable encoderSeen() {
    Job job;
    job.id = "assert:7:1";
    job.sourceID = MediaEncoderLog::encoderID;
    return {{job.id, job}};
}

} // namespace

TEST(MediaEncoderLog, ParsesResultBlocks) {
    TempHome home;
    // The second block's file lines carry a CRLF and a home path; the third result has an
    // upper-case label with a tab and padded value; the last two results have no file lines left
    // before them.
    const QString text = QString::fromUtf8(block) +
                         "\n - Source File: " + home.file("Movies/b.mov") +
                         "\r\n - Output File: " + home.file("Movies/b_1.mp4") +
                         "\n09/28/2026 10:15:00 AM : Encoding Failed\n"
                         "\tOUTPUT FILE:  /x/c.mov \n"
                         "10:16 : User Stopped Encoding\n"
                         "10:17 : ENCODING CANCELLED\n";
    // One job per result line, in log order.
    const auto jobs = MediaEncoderLog::parse(text, t0);
    ASSERT_EQ(jobs.size(), 4u);

    const Job& done = jobs[0];
    // The id is the output path plus now's epoch seconds; the log's own clock times do not appear
    // in it.
    EXPECT_EQ(done.id, "ame:/Users/x/Movies/raw_1.mp4:2000000000");
    EXPECT_EQ(done.state, Job::done());
    EXPECT_EQ(done.title, "raw_1.mp4");
    EXPECT_EQ(done.output, "/Users/x/Movies/raw_1.mp4");
    EXPECT_EQ(done.startedAt.secsTo(*done.endedAt), 723);
    EXPECT_EQ(done.since, t0);
    EXPECT_EQ(done.note, "File Successfully Encoded (its log)");
    EXPECT_EQ(done.source, "Adobe Media Encoder");
    EXPECT_EQ(done.sourceID, "com.adobe.ame.application");
    EXPECT_EQ(done.kind, Job::Kind::export_);
    EXPECT_EQ(done.dedupeKey, "app:com.adobe.ame.application");
    EXPECT_EQ(done.priority, 3);
    EXPECT_EQ(done.detector, "exact:media-encoder-log");

    const Job& failed = jobs[1];
    EXPECT_EQ(failed.state, Job::failed());
    EXPECT_EQ(failed.title, "b_1.mp4");
    // detail shows the home prefix as ~, while output stays empty for a result that failed.
    EXPECT_EQ(failed.detail, "~/Movies/b_1.mp4");
    EXPECT_FALSE(failed.output);
    EXPECT_EQ(failed.startedAt, t0); // no encoding time
    EXPECT_EQ(failed.note, "Encoding Failed (its log)");

    EXPECT_EQ(jobs[2].state, Job::cancelled());
    EXPECT_EQ(jobs[2].title, "c.mov"); // the label matched without case, value trimmed
    // The note is normalised wording, not the raw "User Stopped Encoding" text.
    EXPECT_EQ(jobs[2].note, "Stopped encoding (its log)");
    EXPECT_FALSE(jobs[2].output);
    // Nothing pending for the second result: named after the encoder itself.
    EXPECT_EQ(jobs[3].state, Job::cancelled());
    EXPECT_EQ(jobs[3].title, "Media Encoder job");
}

TEST(MediaEncoderLog, ResultsWithoutFilesInOneReadKeepTheirOwnIds) {
    const auto jobs = MediaEncoderLog::parse("a : File Successfully Encoded\n"
                                             "b : Encoding Failed\n"
                                             " - Output File: /m/x.mp4\n"
                                             "c : File Successfully Encoded\n"
                                             " - Output File: /m/x.mp4\n"
                                             "d : File Successfully Encoded\n",
                                             t0);
    ASSERT_EQ(jobs.size(), 4u);
    std::set<QString> ids;
    for (const Job& job : jobs)
        ids.insert(job.id);
    EXPECT_EQ(ids.size(), 4u);
    EXPECT_EQ(jobs[0].id, "ame:Media Encoder job:2000000000");
    EXPECT_EQ(jobs[1].id, "ame:Media Encoder job:2000000000:1");
    EXPECT_EQ(jobs[2].id, "ame:/m/x.mp4:2000000000");
    EXPECT_EQ(jobs[3].id, "ame:/m/x.mp4:2000000000:5");

    // In the registry, both survive.
    JobRegistry registry;
    std::vector<JobUpdate> updates;
    for (const Job& job : jobs)
        updates.push_back(JobUpdate::upsert(job));
    registry.apply(updates, true);
    // With distinct ids the registry keeps all four jobs rather than one replacing another.
    EXPECT_EQ(registry.jobs().size(), 4u);
}

TEST(MediaEncoderLog, Seconds) {
    // Three hour:minute:second fields are required, spaces around each allowed and a fractional
    // second kept (01:00:00.5 is 3600.5). "1::2:3" still gives 3723, so an empty field is dropped
    // rather than counted. Two or four fields, non-numbers, nan, a value as large as 1e300 and
    // empty text give nullopt.
    const std::vector<std::pair<QString, std::optional<double>>> cases{
        {"00:12:03", 723},         {"01:00:00.5", 3600.5},    {" 1 : 2 : 3 ", 3723},
        {"1:02", std::nullopt},    {"a:b:c", std::nullopt},   {"1::2:3", 3723},
        {"1:2:3:4", std::nullopt}, {"nan:0:0", std::nullopt}, {"1e300:0:0", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(MediaEncoderLog::seconds(text), expected) << text.toStdString();
}

TEST(MediaEncoderLog, ReadsOnlyWhatTheLogGainedOnceArmed) {
    TempHome home;
    // Ten KiB of filler and one block that must never surface, since they predate arming.
    const QString log = home.write("Documents/Adobe/Adobe Media Encoder/25.0/AMEEncodingLog.txt",
                                   QByteArray(10 * 1024, 'x') + "\n" + block);
    home.write("Documents/Adobe/Adobe Media Encoder/notes.txt", "not a folder");
    QDir().mkpath(home.file("Documents/Adobe/Adobe Media Encoder/24.0")); // no log inside
    // Only the log inside a version folder is found; a plain file beside the version folders and a
    // version folder without a log are passed over.
    ASSERT_EQ(MediaEncoderLog::findLogs(), std::vector<QString>{log});

    MediaEncoderLog detector;
    // Idle until the encoder has been seen holding the machine awake.
    EXPECT_TRUE(detector.poll(t0, {}).empty());
    // Before arming, no offsets are recorded at all.
    EXPECT_TRUE(detector.offsets().empty());
    EXPECT_FALSE(detector.armed());

    // Armed: what the log already held is never read.
    EXPECT_TRUE(detector.poll(t0, encoderSeen()).empty());
    EXPECT_TRUE(detector.armed());
    // Arming records each log's current size as its read offset, which is how the earlier block is
    // skipped.
    const uint64_t size = uint64_t(QFileInfo(log).size());
    EXPECT_EQ(detector.offsets().at(log), size);

    // Appended text gives one exact job at the next poll, and only once; the arming lasts.
    append(log, block);
    auto updates = detector.poll(t0.addSecs(5), {});
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].upserted()->state, Job::done());
    // The id carries this poll's time, t0 plus 5 seconds, hence the ending 2000000005.
    EXPECT_EQ(updates[0].upserted()->id, "ame:/Users/x/Movies/raw_1.mp4:2000000005");
    // The offset has moved past the appended block; this poll passes no encoder job, yet the
    // detector stays armed.
    EXPECT_TRUE(detector.poll(t0.addSecs(10), {}).empty());

    // Truncated: nothing is read and the offset follows the new end.
    QFile(log).resize(0);
    // A log shorter than its offset counts as truncated: the offset resets to the new size, 0,
    // without a read.
    EXPECT_TRUE(detector.poll(t0.addSecs(15), {}).empty());
    EXPECT_EQ(detector.offsets().at(log), 0u);

    // Invalid UTF-8 is replaced, not rejected.
    append(log, " - Output File: /m/caf\xC3\xA9-\xFF.mov\nx : Encoding Failed\n");
    // The output line before the failure names it; the stray 0xFF byte decodes to U+FFFD in the
    // title.
    updates = detector.poll(t0.addSecs(20), {});
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].upserted()->title, QString::fromUtf8("café-\xEF\xBF\xBD.mov"));
    EXPECT_EQ(updates[0].upserted()->state, Job::failed());
}

// When more than maxReadBytes arrived since the last poll, only the newest maxReadBytes are read,
// so the block at the start of the burst is lost and the one at the end kept.
TEST(MediaEncoderLog, ABurstLargerThanAPollReadsKeepsItsNewestResults) {
    TempHome home;
    const QString log = home.write("AMEEncodingLog.txt", block);
    MediaEncoderLog detector([&] { return std::vector<QString>{log}; });
    detector.poll(t0, encoderSeen());

    QByteArray older = block;
    older.replace("raw_1.mp4", "older.mp4");
    QByteArray filler;
    // Idle lines until they alone exceed the read limit, pushing older out of the window.
    while (filler.size() <= MediaEncoderLog::maxReadBytes)
        filler += "09/28/2026 10:14:15 AM : Queue Idle\n";
    append(log, older + filler + block);
    const auto updates = detector.poll(t0.addSecs(5), {});
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].upserted()->title, "raw_1.mp4");
    // The offset still advances to the true end of the file, not just past the bytes read.
    EXPECT_EQ(detector.offsets().at(log), uint64_t(QFileInfo(log).size()));

    // Cut right where a line begins: that line is still read whole.
    const QByteArray first = " - Output File: /Users/x/Movies/cut.mp4\n";
    const QByteArray rest = block.mid(block.indexOf(" - Encoding Time"));
    // Built to be exactly maxReadBytes long: the output line, x padding, a newline, then the block
    // from Encoding Time on. The Queue Idle line before it ends just where the window starts.
    QByteArray last =
        first + QByteArray(MediaEncoderLog::maxReadBytes - first.size() - rest.size() - 1, 'x') +
        "\n" + rest;
    ASSERT_EQ(last.size(), MediaEncoderLog::maxReadBytes);
    append(log, "09/28/2026 10:14:15 AM : Queue Idle\n" + last);
    const auto cut = detector.poll(t0.addSecs(10), {});
    ASSERT_EQ(cut.size(), 1u);
    // The output line at the very start of the window is not discarded as a partial line.
    EXPECT_EQ(cut[0].upserted()->title, "cut.mp4");
}

TEST(MediaEncoderLog, LogsThatCannotBeOpenedAreSkipped) {
    TempHome home;
    const QString readable = home.write("a/AMEEncodingLog.txt", block);
    // A pipe at a log's name is passed over without waiting for a writer.
    const QString pipe = home.file("a/pipe.txt");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    MediaEncoderLog detector([&] {
        // A missing path, a folder and a FIFO are each skipped, and the readable log still gives
        // its one job.
        return std::vector<QString>{home.file("gone/AMEEncodingLog.txt"), home.file("a"), pipe,
                                    readable};
    });
    detector.poll(t0, encoderSeen());
    append(readable, block);
    const auto updates = detector.poll(t0.addSecs(5), {});
    EXPECT_EQ(updates.size(), 1u);
    // A log that does not exist is given no offset entry.
    EXPECT_FALSE(detector.offsets().count(home.file("gone/AMEEncodingLog.txt")));
}
