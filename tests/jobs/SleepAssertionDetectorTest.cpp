// The sleep-assertion detector's rules over a fake system: when a holder is listed, which file
// is its output, what it reads like while holding and after release, when it is forgotten.

#include "jobs/SleepAssertionDetector.h"
#include "jobs/BusyAppsLog.h"

#include "platform/PlatformFacts.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace {

using Holder = SleepAssertionDetector::Holder;
using FileStat = SleepAssertionDetector::FileStat;

// Every poll time is an offset from this fixed UTC instant, so its seconds value (2000000000)
// appears in the job ids that embed the hold's start.
const QDateTime t0 = QDateTime::fromSecsSinceEpoch(2'000'000'000, Qt::UTC);

// Each field backs one callback of the detector's Sys. Tests change these fields between polls,
// and the next poll reads the new values.
struct FakeSystem {
    std::vector<Holder> holders;
    std::map<QString, FileStat> files;
    std::vector<QString> writing;

    // The lambdas capture this, so the detector reads whatever the fields hold at call time. The
    // FakeSystem must outlive the detector and stay at the same address. The pid argument of the
    // writing callback is ignored, so every holder writes the same files.
    SleepAssertionDetector::Sys sys() {
        return {[this] { return holders; }, [this](int32_t) { return writing; },
                [this](const QString& path) -> std::optional<FileStat> {
                    // A path missing from files gives nullopt. Tests use this for an output that
                    // cannot be read or no longer exists.
                    const auto it = files.find(path);
                    if (it == files.end()) return std::nullopt;
                    return it->second;
                }};
    }
};

struct Rig {
    FakeSystem system;
    // Declared after system so that system exists when sys() captures it.
    SleepAssertionDetector detector{system.sys()};

    // Turns a seconds offset into a time, passes an empty second argument and keeps only upserted
    // jobs. Any update that upserts nothing fails the test.
    std::vector<Job> poll(int seconds) {
        std::vector<Job> jobs;
        for (const JobUpdate& u : detector.poll(t0.addSecs(seconds), {})) {
            EXPECT_TRUE(u.upserted()) << "the detector never removes";
            if (u.upserted()) jobs.push_back(*u.upserted());
        }
        return jobs;
    }
};

// Pid 42 with a bundle id and no working folder. The bundle id becomes both sourceID and the app
// dedupe key.
const Holder cut{42, "Final Cut Pro", QStringLiteral("com.apple.FinalCut"), std::nullopt};

} // namespace

// Polls at 0 and 59 list nothing, and the poll at exactly 60 lists the job. startedAt stays at the
// first sighting (t0), while since is the poll that listed it. The stat changed between polls, so
// the file fact shows the latest size and write time (4.2 GB at t0+55).
TEST(SleepAssertionDetector, ListsAHolderWritingAnOutputFromTheMinuteOn) {
    Rig rig;
    rig.system.holders = {cut};
    rig.system.writing = {"/Users/x/Movies/launch.mov"};
    rig.system.files = {{"/Users/x/Movies/launch.mov", {10, t0}}};
    EXPECT_TRUE(rig.poll(0).empty());
    EXPECT_TRUE(rig.poll(59).empty());
    rig.system.files["/Users/x/Movies/launch.mov"] = {4'200'000'000ULL, t0.addSecs(55)};
    const auto jobs = rig.poll(60); // equality counts
    ASSERT_EQ(jobs.size(), 1u);
    const Job& job = jobs[0];
    EXPECT_EQ(job.id, "assert:42:2000000000");
    EXPECT_EQ(job.source, "Final Cut Pro");
    EXPECT_EQ(job.sourceID, "com.apple.FinalCut");
    EXPECT_EQ(job.title, "launch.mov");
    EXPECT_EQ(job.detail, "/Users/x/Movies/launch.mov");
    EXPECT_EQ(job.kind, Job::Kind::export_);
    EXPECT_FALSE(job.state);
    EXPECT_FALSE(job.output);
    EXPECT_EQ(job.startedAt, t0);
    EXPECT_FALSE(job.endedAt);
    EXPECT_EQ(job.since, t0.addSecs(60));
    EXPECT_EQ(job.dedupeKey, "app:com.apple.FinalCut");
    EXPECT_EQ(job.pid, 42);
    EXPECT_EQ(job.priority, 1);
    ASSERT_EQ(job.facts.size(), 2u);
    EXPECT_EQ(job.facts[0].kind, Job::Fact::Kind::preventingSleep);
    EXPECT_EQ(job.facts[0].text, "Preventing sleep since " + SleepAssertionDetector::shortTime(t0));
    EXPECT_EQ(job.facts[0].at, t0);
    EXPECT_EQ(job.facts[1].kind, Job::Fact::Kind::file);
    EXPECT_EQ(job.facts[1].text, "launch.mov last written " +
                                     SleepAssertionDetector::shortTime(t0.addSecs(55)) +
                                     ", 4.2 GB");
    EXPECT_EQ(job.facts[1].at, t0.addSecs(55));
}

// Of the seven written paths, /dev/null, the temporary folder, the caches folder and notes.txt are
// not candidates, and unreadable.mp4 has no stat. That leaves small.mov at 10 bytes and CUT.MOV at
// 999 bytes. The larger one wins even though huge.mov is bigger still, and the uppercase extension
// counts.
TEST(SleepAssertionDetector, ChoosesTheBiggestCandidateAndKeepsIt) {
    Rig rig;
    rig.system.holders = {cut};
    rig.system.writing = {"/dev/null",
                          "/private/var/folders/ab/T/x.mov",
                          "/Users/x/Library/Caches/huge.mov",
                          "/Users/x/notes.txt",
                          "/Users/x/Movies/small.mov",
                          "/Users/x/Movies/CUT.MOV",
                          "/Users/x/Movies/unreadable.mp4"};
    rig.system.files = {{"/Users/x/Library/Caches/huge.mov", {1'000'000'000, t0}},
                        {"/Users/x/notes.txt", {5'000'000, t0}},
                        {"/Users/x/Movies/small.mov", {10, t0}},
                        {"/Users/x/Movies/CUT.MOV", {999, t0}}};
    rig.poll(0);
    auto jobs = rig.poll(60);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].title, "CUT.MOV");

    // Once chosen, an output stays while the process writes no candidate.
    rig.system.writing = {"/Users/x/notes.txt"};
    // notes.txt fails the candidate rule, so nothing replaces CUT.MOV.
    jobs = rig.poll(65);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].title, "CUT.MOV");

    // On equal sizes the first listed wins.
    rig.system.writing = {"/Users/x/Movies/b.mp4", "/Users/x/Movies/a.mp4"};
    rig.system.files["/Users/x/Movies/a.mp4"] = {7, t0};
    rig.system.files["/Users/x/Movies/b.mp4"] = {7, t0};
    // Both 7-byte files are smaller than the kept CUT.MOV yet one of them is chosen. The choice is
    // made among the currently written candidates, and b.mp4 wins only by coming first in the
    // list.
    EXPECT_EQ(rig.poll(70)[0].title, "b.mp4");
}

// The extension decides, regardless of case, and a bare name like "mov" has none. The folder
// exclusions match whole path components, so /var/tmpfiles is not /var/tmp.
TEST(SleepAssertionDetector, CandidateRule) {
    const std::vector<std::pair<QString, bool>> cases{
        {"/Users/x/Movies/a.mov", true},
        {"/Users/x/Movies/A.Mp4", true},
        {"/Users/x/render.fcpbundle", true},
        {"/home/x/out.tar.gz", true},
        {"/Users/x/Library/Caches/a.mov", false},
        {"/private/var/folders/xy/a.mov", false},
        {"/dev/null", false},
        {"/dev/shm/a.mov", false},
        {"/Users/x/a.txt", false},
        {"/Users/x/mov", false},
        {"/Users/x/.mov", true},
        // Caches and scratch space here: a thumbnail is no export.
        {"/tmp/render.mov", false},
        {"/var/tmp/render.mov", false},
        {"/var/tmpfiles/render.mov", true},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(SleepAssertionDetector::isOutputCandidate(path), expected) << path.toStdString();

    // The cache exclusion follows both HOME/.cache and XDG_CACHE_HOME from the environment.
    // /srv/cached shows the match stops at a component boundary.
    TempHome home;
    home.env().setHome("/home/tester");
    home.env().setValue("XDG_CACHE_HOME", "/srv/cache");
    for (const char* path : {"/home/tester/.cache/thumbnails/large/a.png", "/srv/cache/x.mp4"})
        EXPECT_FALSE(SleepAssertionDetector::isOutputCandidate(path)) << path;
    for (const char* path : {"/srv/cached/x.mp4", "/home/tester/Videos/a.mp4"})
        EXPECT_TRUE(SleepAssertionDetector::isOutputCandidate(path)) << path;

    // Temporary files where TMPDIR points, and in shared memory, are scratch too.
    home.env().setValue("TMPDIR", "/srv/scratch/");
    // The trailing slash on TMPDIR still matches /srv/scratch itself but not /srv/scratchpad.
    // /dev/shmem likewise is not /dev/shm.
    const std::vector<std::pair<const char*, bool>> scratch{
        {"/srv/scratch/export.zip", true}, {"/srv/scratchpad/export.zip", false},
        {"/dev/shm/export.zip", true},     {"/dev/shmem/export.zip", false},
        {"/tmp/export.zip", true},
    };
    for (const auto& [path, isScratch] : scratch)
        EXPECT_EQ(PlatformFacts::isScratchPath(path), isScratch) << path;
    EXPECT_FALSE(SleepAssertionDetector::isOutputCandidate("/srv/scratch/export.zip"));
    EXPECT_TRUE(SleepAssertionDetector::isOutputCandidate("/srv/scratchpad/export.zip"));
    // A TMPDIR of "/" or a relative one makes nothing scratch.
    for (const char* tmpdir : {"/", "tmp", ""}) {
        home.env().setValue("TMPDIR", tmpdir);
        EXPECT_FALSE(PlatformFacts::isScratchPath("/srv/scratch/export.zip")) << tmpdir;
    }
}

// The last sighting is at 70 and the release is noticed at 80. endedAt and the fact use 70, and
// the 70-second hold reads as "1m".
TEST(SleepAssertionDetector, ReleaseIsReportedFromTheLastSightingAndFollowedForTwoMinutes) {
    Rig rig;
    rig.system.holders = {cut};
    rig.system.writing = {"/Users/x/Movies/launch.mov"};
    rig.system.files = {{"/Users/x/Movies/launch.mov", {10, t0}}};
    rig.poll(0);
    rig.poll(70);
    rig.system.holders.clear();

    auto jobs = rig.poll(80);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].endedAt, t0.addSecs(70));
    EXPECT_EQ(jobs[0].facts[0].kind, Job::Fact::Kind::stoppedPreventingSleep);
    EXPECT_EQ(jobs[0].facts[0].text, "Stopped preventing sleep at " +
                                         SleepAssertionDetector::shortTime(t0.addSecs(70)) +
                                         ", after 1m");
    EXPECT_EQ(jobs[0].facts[0].at, t0.addSecs(70));

    // Updates continue on each poll up to exactly 120 s after the last sighting (t0+190). After
    // that the track is gone and a poll at 195 yields nothing.
    EXPECT_EQ(rig.poll(70 + 119).size(), 1u);
    EXPECT_EQ(rig.poll(70 + 120).size(), 1u); // the last one
    EXPECT_EQ(rig.detector.trackCount(), 0u);
    EXPECT_TRUE(rig.poll(70 + 125).empty());

    // A new hold by the same process is a new job.
    rig.system.holders = {cut};
    // This hold is first seen at 300, so its id carries 2000000300 and is listed from 360, one
    // minute on.
    rig.poll(300);
    jobs = rig.poll(360);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].id, "assert:42:2000000300");
}

// Absent at 65 and back at 70, well inside the two-minute follow, so the old track resumes. Its
// start stays t0, with no end and a holding fact again.
TEST(SleepAssertionDetector, HoldingAgainBeforeBeingDroppedContinuesTheTrack) {
    Rig rig;
    rig.system.holders = {cut};
    rig.system.writing = {"/Users/x/a.mov"};
    rig.system.files = {{"/Users/x/a.mov", {1, t0}}};
    rig.poll(0);
    rig.poll(60);
    rig.system.holders.clear();
    rig.poll(65);
    rig.system.holders = {cut};
    const auto jobs = rig.poll(70);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].startedAt, t0);
    EXPECT_FALSE(jobs[0].endedAt);
    EXPECT_EQ(jobs[0].facts[0].kind, Job::Fact::Kind::preventingSleep);
}

// shell has a working folder and bare has none. Neither writes an output, because writing is
// empty.
TEST(SleepAssertionDetector, ShortAndEndlessHoldsWithoutOutput) {
    Rig rig;
    const Holder shell{7, "zsh", std::nullopt, QStringLiteral("/Users/x/code")};
    const Holder bare{8, "worker", std::nullopt, std::nullopt};
    rig.system.holders = {shell, bare};
    rig.poll(0);
    EXPECT_TRUE(rig.poll(20).empty());
    rig.system.holders = {bare};
    // shell is gone after 20 s, under a minute, so no job is ever listed. Only bare's track
    // remains.
    EXPECT_TRUE(rig.poll(30).empty()); // 20 s: dropped unseen
    EXPECT_EQ(rig.detector.trackCount(), 1u);

    // A hold between a minute and 12 hours without output shows only when it ends.
    rig.poll(3600);
    rig.system.holders.clear();
    auto jobs = rig.poll(3605);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].kind, Job::Kind::process);
    EXPECT_EQ(jobs[0].title, "worker");
    EXPECT_EQ(jobs[0].dedupeKey, "pid:8");
    EXPECT_FALSE(jobs[0].detail);
    ASSERT_EQ(jobs[0].facts.size(), 1u);
    EXPECT_EQ(jobs[0].facts[0].text.endsWith(", after 1h 0m"), true);

    // Longer than 12 hours without output: dropped silently.
    Rig endless;
    endless.system.holders = {shell};
    endless.poll(0);
    endless.poll(43201);
    endless.system.holders.clear();
    EXPECT_TRUE(endless.poll(43206).empty());
    EXPECT_EQ(endless.detector.trackCount(), 0u);
}

TEST(SleepAssertionDetector, DetailFromTheWorkingFolderKeyFromTheExecutable) {
    TempHome home;
    Rig rig;
    // ffmpeg has a working folder and an executable path. worker has the same folder but no
    // executable.
    rig.system.holders = {{9, "ffmpeg", std::nullopt, home.file("renders"), "/usr/bin/ffmpeg"},
                          {10, "worker", std::nullopt, home.file("renders"), std::nullopt}};
    rig.poll(0);
    rig.poll(61);
    rig.system.holders.clear();
    const auto jobs = rig.poll(62);
    ASSERT_EQ(jobs.size(), 2u);
    // The folder under the temporary home is shown with the home replaced by "~". With no bundle
    // id, the key falls back to the executable, then to the pid.
    EXPECT_EQ(jobs[0].detail, "~/renders");
    // The folder never keys a holder: it may be the home folder, which holds every project.
    EXPECT_EQ(jobs[0].dedupeKey, "app:/usr/bin/ffmpeg");
    EXPECT_EQ(jobs[1].dedupeKey, "pid:10");
    EXPECT_FALSE(jobs[0].sourceID);
}

// The path is still in the writing list, but its stat now fails. The kept output gets a missing
// fact dated at this poll (t0+90) rather than at its last write.
TEST(SleepAssertionDetector, MissingOutputSaysSo) {
    Rig rig;
    rig.system.holders = {cut};
    rig.system.writing = {"/Users/x/Movies/cut.mov"};
    rig.system.files = {{"/Users/x/Movies/cut.mov", {50, t0}}};
    rig.poll(0);
    rig.system.files.clear();
    const auto jobs = rig.poll(90);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].facts.back().text, "cut.mov no longer exists");
    EXPECT_EQ(jobs[0].facts.back().at, t0.addSecs(90));
}

// Telemetry is fed even for holds too short to become jobs. Entries are keyed by bundle id when
// there is one and by name otherwise. Final Cut Pro, seen at 0 and 5 and gone at 10, counts 5
// seconds.
TEST(SleepAssertionDetector, FeedsTheBusyAppsLogEveryPoll) {
    TempHome home;
    auto log = std::make_shared<BusyAppsLog>(std::nullopt);
    Rig rig;
    rig.detector.setTelemetry(log);
    rig.system.holders = {cut, {7, "zsh", std::nullopt, std::nullopt}};
    rig.poll(0);
    rig.poll(5);
    rig.system.holders.clear();
    rig.poll(10);
    ASSERT_EQ(log->entries().size(), 2u);
    EXPECT_EQ(log->entries().at("com.apple.FinalCut").seconds, 5);
    EXPECT_EQ(log->entries().at("zsh").holds, 1);
}

// Sizes use decimal units of 1000 and show up to two decimals, without trailing zeros. 1499 rounds
// to "1 KB" and 999999 rounds up to "1 MB". Zero and a single byte have their own wording, and
// UINT64_MAX (about 1.8447e19) reads as "18.45 EB".
TEST(SleepAssertionDetector, FileSizesReadLikeTheFinder) {
    const std::vector<std::pair<uint64_t, QString>> cases{
        {0, "Zero KB"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {12'345, "12 KB"},
        {999'999, "1 MB"},
        {1'500'000, "1.5 MB"},
        {4'000'000, "4 MB"},
        {4'200'000'000, "4.2 GB"},
        {4'236'000'000, "4.24 GB"},
        {1'250'000'000'000, "1.25 TB"},
        {UINT64_MAX, "18.45 EB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(SleepAssertionDetector::fileSize(bytes), text) << bytes;
}
