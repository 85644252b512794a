// A hook event's text on its way to the panel. One session waits for approval; its tool's name
// is 4 characters or 300 KB long: the event is read from the spool and applied, and its job row
// is built, laid out and drawn as the panel does when it opens. The long name must cost what the
// short one does. Beside it, the paragraph alone given the whole 300 KB word (what the view
// does without the cut at the source).
//
// Then the spool as the program runs it, on a registry that ticks every 5 seconds, with the
// folder read ahead off the main thread:
// - a backlog of 300 events of 1 MiB (a tool's output each): how long until the reader has
//   read them all (against `cat` reading the same files) and until the last is applied;
// - four sessions each writing a 300 KB tool event every second for a minute, and behind them
//   a permission request, a permission notification and a turn's end of three other sessions:
//   how long each waits until the registry applies it.
// Each with the main thread's CPU time over the run and the peak memory (reset at its start).
// TOLVENOR_HOOK_SECONDS shortens the minute.
//
// Figures on the build machine (8 cores, shared with other builds). Before: one look every
// 5 s read at most 4 MiB, so 300 × 1 MiB took about six minutes and a small event behind a
// minute of large ones waited 33.5 s; 49 MB at the peak. Now: the backlog is read in 0.3 s
// (about 1 GB/s, 3.4x cat's rate here) and all of it applied at the first tick (5.3 s); the
// small events were applied at the first tick after them (4.3, 2.1 and 0.1 s); the main thread
// spent 0.02 and 0.14 s of CPU; 32 MB at the peak, the whole program.

#include "BenchSandbox.h"
#include "RatioReporter.h"

#include "jobs/ClaudeCodeHooks.h"
#include "jobs/CodexNotify.h"
#include "jobs/HookSpool.h"
#include "jobs/JobDetector.h"
#include "jobs/JobRegistry.h"
#include "jobs/SpoolDetector.h"
#include "ui/panel/model/PanelJobRowModel.h"
#include "ui/panel/PanelJobRow.h"
#include "ui/panel/PanelParagraph.h"
#include "ui/panel/Theme.h"
#include "ui/WidgetImage.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <set>
#include <sys/resource.h>
#include <thread>

namespace {

const QDateTime kNow = QDateTime::fromSecsSinceEpoch(2'000'000'000, Qt::UTC);
constexpr int kRowWidth = 312;

void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

QByteArray permissionRequest(int toolLength) {
    const QJsonObject event{{"session_id", "s1"},
                            {"hook_event_name", "PermissionRequest"},
                            {"cwd", "/home/x/code/storefront"},
                            {"tool_name", QString(toolLength, u'T')}};
    return QJsonDocument(event).toJson(QJsonDocument::Compact);
}

void draw(QWidget& widget) {
    Theme::apply(&widget, Scheme::light);
    widget.resize(kRowWidth, widget.heightForWidth(kRowWidth));
    benchmark::DoNotOptimize(WidgetImage::render(&widget, 2));
}

// The event read from the spool and applied once; its row built, laid out and drawn, as at
// each opening of the panel.
void BM_JobRow(benchmark::State& state) {
    QTemporaryDir spoolFolder;
    write(spoolFolder.filePath("claude-1-1.json"), permissionRequest(int(state.range(0))));
    HookSpool spool(spoolFolder.path());
    const auto events = spool.take("claude", kNow);
    const auto update = ClaudeCodeHooks::apply(events.at(0).payload, kNow, {});
    const PanelJobRowModel model = PanelJobRowModel::make(*update->upserted(), kNow);
    for (auto _ : state) {
        PanelJobRow row(model);
        draw(row);
    }
}
BENCHMARK(BM_JobRow)->Arg(4)->Arg(40)->Arg(300'000)->Unit(benchmark::kMillisecond);

// The note's paragraph given the whole word: two lines at most, the word cut to one.
void BM_NoteParagraph(benchmark::State& state) {
    const QString note = QStringLiteral("Wants to use ") + QString(int(state.range(0)), u'T');
    for (auto _ : state) {
        PanelParagraph paragraph(note, 10.5);
        paragraph.setMaximumLines(2);
        draw(paragraph);
    }
}
BENCHMARK(BM_NoteParagraph)->Arg(4)->Arg(300'000)->Unit(benchmark::kMillisecond);

// ---- the spool as the program runs it ------------------------------------------------------

double mainThreadSeconds() {
    struct rusage usage {};
    ::getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The peak resident memory since the last reset, in MB.
double peakMB() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

void resetPeak() {
    QFile clear("/proc/self/clear_refs");
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

QByteArray claudeEvent(const QString& session, const QString& name, QJsonObject extra = {}) {
    extra.insert("session_id", session);
    extra.insert("cwd", "/home/x/code/storefront");
    extra.insert("hook_event_name", name);
    return QJsonDocument(extra).toJson(QJsonDocument::Compact);
}

// As the helper does: a hidden temporary file, renamed into place when whole.
void drop(const QString& folder, const QByteArray& event) {
    static std::atomic<int> serial{0};
    const int n = ++serial;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QString temporary = folder + QStringLiteral("/.claude-%1-%2.tmp").arg(n).arg(now);
    write(temporary, event);
    QFile::rename(temporary, folder + QStringLiteral("/claude-%1-%2.json").arg(now).arg(n));
}

// Every Claude Code event the registry applies, counted; a job whose state changes, timed.
std::atomic<int> applied{0};
std::optional<JobUpdate> countingApply(const QJsonObject& payload, const QDateTime& at,
                                       const JobTable& jobs) {
    ++applied;
    return ClaudeCodeHooks::apply(payload, at, jobs);
}

struct Road {
    explicit Road(const QString& folder) : spool(std::make_shared<HookSpool>(folder)) {
        registry.add(std::make_shared<SpoolDetector>(
            spool, QStringLiteral("claude"), QStringLiteral("exact:claude-code"), &countingApply,
            SpoolDetector::Table::updated,
            std::vector<HookSpool::Identifier>{{"session_id", HookSpool::maxIdentifierLength},
                                               {"cwd", HookSpool::maxFolderLength}},
            QStringList{"hook_event_name", "tool_name", "notification_type", "background_tasks"}));
        registry.add(std::make_shared<CodexNotify>(spool));
        registry.setMachine([] { return QStringLiteral("bench"); });
    }
    std::shared_ptr<HookSpool> spool;
    JobRegistry registry;
};

// Runs the event loop, idle but for a look every 100 ms, until `done` or the time limit.
void runFor(const std::function<bool()>& done, int limitMs) {
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    look.start(100);
    if (!done()) loop.exec();
}

void backlog() {
    QTemporaryDir home;
    const QString folder = home.filePath("agent-events");
    QDir().mkpath(folder);
    constexpr int count = 300;
    const QString output(int(HookSpool::maxEventBytes) - 400, u'o');
    for (int i = 0; i < count; ++i)
        drop(folder, claudeEvent(QStringLiteral("s%1").arg(i % 4), "PostToolUse",
                                 {{"tool_response", output}}));
    const double megabytes = count * double(HookSpool::maxEventBytes) / 1e6;

    // The outside reference: cat reading the same files once.
    QStringList files;
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        files << folder + "/" + name;
    QElapsedTimer catTimer;
    catTimer.start();
    QProcess cat;
    cat.setStandardOutputFile(QProcess::nullDevice());
    cat.start("/bin/cat", files);
    cat.waitForFinished(-1);
    const double catSeconds = double(catTimer.nsecsElapsed()) / 1e9;

    applied = 0;
    resetPeak();
    const double cpu0 = mainThreadSeconds();
    Road road(folder);
    // A thread of its own notes when the folder is empty, so the main thread does nothing more.
    QElapsedTimer timer;
    timer.start();
    std::atomic<qint64> readAt{-1};
    std::atomic<bool> stop{false};
    std::thread watch([&] {
        while (!stop && !QDir(folder).isEmpty(QDir::Files | QDir::NoDotAndDotDot))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        readAt = timer.elapsed();
    });
    road.registry.start(5);
    runFor([&] { return applied >= count; }, 120000);
    const double appliedSeconds = double(timer.elapsed()) / 1e3;
    stop = true;
    watch.join();
    const double cpu = mainThreadSeconds() - cpu0;
    const double readSeconds = double(readAt) / 1e3;
    std::printf("Backlog of %d events of 1 MiB: read off the main thread in %.2f s (%.0f MB/s; "
                "cat reads them at %.0f MB/s: %.2fx cat's rate), all %d applied by %.1f s; "
                "main thread %.2f s of CPU; peak memory %.1f MB\n",
                count, readSeconds, megabytes / readSeconds, megabytes / catSeconds,
                catSeconds / readSeconds, int(applied), appliedSeconds, cpu, peakMB());
}

// Notes when each tick polls it, so a wait can be told in ticks.
class TickClock : public JobDetector {
public:
    explicit TickClock(const QElapsedTimer& clock) : clock_(clock) {}
    QString name() const override { return QStringLiteral("bench:ticks"); }
    bool isExact() const override { return false; }
    std::vector<JobUpdate> poll(const QDateTime&, const JobTable&) override {
        ticks.push_back(clock_.elapsed());
        return {};
    }
    std::vector<qint64> ticks; // ms

private:
    const QElapsedTimer& clock_;
};

void smallBehindLarge() {
    const int seconds = qEnvironmentVariableIsSet("TOLVENOR_HOOK_SECONDS")
                            ? qEnvironmentVariableIntValue("TOLVENOR_HOOK_SECONDS")
                            : 60;
    QTemporaryDir home;
    const QString folder = home.filePath("agent-events");
    QDir().mkpath(folder);
    Road road(folder);
    QElapsedTimer clock;
    clock.start();
    auto ticks = std::make_shared<TickClock>(clock);
    road.registry.add(ticks);
    // When each small event was written, and when the registry applied it (ms on `clock`).
    std::map<QString, qint64> writtenAt;
    std::map<QString, qint64> appliedAt;
    std::mutex mutex;
    road.registry.setOnChange([&](const std::optional<Job>&, const Job& after) {
        std::lock_guard lock(mutex);
        if (writtenAt.count(after.id) && !appliedAt.count(after.id))
            appliedAt[after.id] = clock.elapsed();
    });

    resetPeak();
    const double cpu0 = mainThreadSeconds();
    road.registry.start(5);
    std::atomic<bool> finished{false};
    std::thread writers([&] {
        const QString output(300'000, u'o');
        // Spread over the tick, so that one is written just before a tick and one just after.
        const struct {
            qint64 ms;
            QString session;
            QByteArray event;
        } small[] = {
            {seconds * 1000 / 3 + 700, "ask",
             claudeEvent("ask", "PermissionRequest", {{"tool_name", "Bash"}})},
            {seconds * 2000 / 3 + 2900, "notify",
             claudeEvent("notify", "Notification", {{"notification_type", "permission_prompt"}})},
            {seconds * 1000 - 100, "stop", claudeEvent("stop", "Stop")},
        };
        std::set<QString> sent;
        for (int second = 0; second < seconds; ++second) {
            while (clock.elapsed() < second * 1000)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            for (int s = 0; s < 4; ++s)
                drop(folder, claudeEvent(QStringLiteral("big%1").arg(s), "PostToolUse",
                                         {{"tool_response", output}}));
            for (const auto& event : small) {
                if (event.ms / 1000 != second || sent.count(event.session)) continue;
                while (clock.elapsed() < event.ms)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                {
                    std::lock_guard lock(mutex);
                    writtenAt["claude:" + event.session] = clock.elapsed();
                }
                drop(folder, event.event);
                sent.insert(event.session);
            }
        }
        finished = true;
    });
    runFor(
        [&] {
            std::lock_guard lock(mutex);
            return finished && appliedAt.size() == 3;
        },
        (seconds + 30) * 1000);
    writers.join();
    const double cpu = mainThreadSeconds() - cpu0;
    std::lock_guard lock(mutex);
    const auto wait = [&](const char* session) {
        const QString id = QStringLiteral("claude:") + session;
        if (!appliedAt.count(id)) return QStringLiteral("never applied");
        const qint64 written = writtenAt[id], applied = appliedAt[id];
        const auto ticksBetween =
            std::count_if(ticks->ticks.begin(), ticks->ticks.end(),
                          [&](qint64 t) { return t > written && t <= applied; });
        return QStringLiteral("%1 s (tick %2 after it)")
            .arg(double(applied - written) / 1000, 0, 'f', 1)
            .arg(ticksBetween);
    };
    std::printf("Four sessions writing 300 KB every second for %d s (ticks every 5 s): the "
                "permission request waited %s, the notification %s, the turn's end %s; main "
                "thread %.2f s of CPU; peak memory %.1f MB\n",
                seconds, qPrintable(wait("ask")), qPrintable(wait("notify")),
                qPrintable(wait("stop")), cpu, peakMB());
}

} // namespace

int main(int argc, char** argv) {
    BenchSandbox sandbox;
    QApplication app(argc, argv);
    // The spool's runs first, so the peak memory they report is theirs.
    backlog();
    smallBehindLarge();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double shortRow = reporter.seconds["BM_JobRow/4"];
    const double longRow = reporter.seconds["BM_JobRow/300000"];
    if (shortRow > 0 && longRow > 0)
        std::printf("Job row with a 300 KB tool name: %.2f ms, with a 4-character one: %.2f ms; "
                    "long / short: %.2fx\n",
                    longRow * 1e3, shortRow * 1e3, longRow / shortRow);
    benchmark::Shutdown();
    return 0;
}
