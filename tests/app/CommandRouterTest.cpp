// The phone's commands: what each action does to the model's services, in which order, what
// is refused without any effect, and the early status pushes after process commands.

#include "app/CommandRouter.h"
#include "app/DebugCLI.h"
#include "app/EventLoopWait.h"
#include "app/Updater.h"
#include "awake/AgentWatcher.h"
#include "awake/AwakeEngine.h"
#include "awake/BatteryMonitor.h"
#include "awake/Notifier.h"
#include "ModelRig.h"
#include "platform/Bundle.h"
#include "process/ProcessMonitor.h"
#include "process/ProcInfo.h"
#include "record/FileChangeInfo.h"
#include "support/ChildProcess.h"
#include "support/WaitUntil.h"
#include "workspace/AgentScannerProbe.h"
#include "workspace/GitSandbox.h"

#include <climits>
#include <csignal>
#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

namespace {

// The model's services, with every change they announce written down in order as
// "name=value", and the process commands recorded (refused for pid 77, pids below 1 and the
// worktree "busy"; the completions are kept, not run).
struct RouterRig : ModelRig {
    // Wires every change signal of the engine, watcher, battery and model into log as
    // "name=value", so each case can compare the full ordered effect of one action.
    RouterRig() {
        AwakeEngine& engine = model->engine();
        // Only whether a deadline exists is logged, not its time, so timed holds all log
        // "deadline=set".
        QObject::connect(&engine, &AwakeEngine::deadlineChanged, [this] {
            log << (model->engine().deadline() ? "deadline=set" : "deadline=none");
        });
        QObject::connect(&engine, &AwakeEngine::manualOnChanged, [this] {
            log << QStringLiteral("manual=%1").arg(int(model->engine().manualOn()));
        });
        QObject::connect(&engine, &AwakeEngine::lidOverrideChanged, [this] {
            log << QStringLiteral("lid=%1").arg(int(model->engine().lidOverride()));
        });
        QObject::connect(&model->watcher(), &AgentWatcher::enabledChanged, [this] {
            log << QStringLiteral("watch=%1").arg(int(model->watcher().enabled()));
        });
        QObject::connect(&model->watcher(), &AgentWatcher::snoozeUntilChanged, [this] {
            log << (model->watcher().snoozeUntil() ? "snooze=set" : "snooze=none");
        });
        QObject::connect(&model->battery(), &BatteryMonitor::thresholdChanged, [this] {
            log << QStringLiteral("threshold=%1").arg(model->battery().threshold());
        });
        QObject::connect(model.get(), &AppModel::lastPongChanged, [this] { log << "pong"; });
        QObject::connect(model.get(), &AppModel::liveTimerChanged, [this] { log << "live"; });
        // Cloud events go to the log as "event:title|body|kind" instead of being sent.
        model->notifier().setCloudEventSink(
            [this](const QString& title, const QString& body, const QString& kind) {
                log << "event:" + title + "|" + body + "|" + kind;
            });
        model->pushLive = [this] { ++pushes; };

        // Fake pause and resume: they log the call and keep the completion even when refusing.
        // They refuse pid 77 and any pid below 1, so a refused stop still adds one completion.
        process.pause = [this](int32_t pid, bool resume, std::function<void()> then) {
            log << QStringLiteral("%1(%2)").arg(resume ? "resume" : "pause").arg(pid);
            completions.push_back(std::move(then));
            return pid > 0 && pid != 77;
        };
        process.stop = [this](int32_t pid, std::function<void()> then) {
            log << QStringLiteral("stop(%1)").arg(pid);
            completions.push_back(std::move(then));
            return pid > 0 && pid != 77;
        };
        // The fake reap logs every name it gets and refuses only "busy".
        process.reap = [this](const QString& name) {
            log << "reap(" + name + ")";
            return name != u"busy";
        };
    }

    // Builds a fresh router over the model and these fakes for each action.
    bool handle(const QString& action) { return CommandRouter(*model, process).handle(action); }

    CommandRouter::ProcessCommands process;
    QStringList log;
    std::vector<std::function<void()>> completions;
    int pushes = 0;
};

} // namespace

// Router rules shown by the table: action matching is case-sensitive and takes no spaces. Hold
// seconds must be a finite decimal above 0 and no more than 86400. Pids must be decimal and fit in
// 32 bits. Guard values are clamped to 10–50, so "/guard/5" logs threshold=10. "/guard/20" logs
// nothing because the threshold is already 20.
TEST(CommandRouter, EveryActionAndWhatItChanges) {
    struct Case {
        const char* action;
        bool accepted;
        const char* effect;              // the changes announced, in order
        std::optional<double> hold = {}; // the length of the hold it started
        bool watching = false;           // the watcher was on before
        bool lidOn = false;              // the lid-closed mode was wanted before
        bool lidReady = true;            // lid support works
    } cases[] = {
        {"/live", true, "live"},
        {"/LIVE", false, ""},
        {"/live ", false, ""},
        {"/hold/on", true, "deadline=none"},
        {"/awake/always", true, "deadline=none"},
        {"/awake/auto", true, "deadline=none, manual=0, watch=1"},
        {"/awake/off", true, "deadline=none, manual=0, watch=0", {}, true},
        {"/hold/off", true, "deadline=none, manual=0", {}, true},
        {"/watch/on", true, "watch=1"},
        {"/watch/off", true, "watch=0", {}, true},
        {"/test", true, "event:Tolvenor test|Your computer can reach this phone.|test, pong"},
        {"/update", true, ""},
        {"/sleep", true, "deadline=none, manual=0", {}, true}, // no agent hold: no snooze
        {"/lid/on", true, "lid=1"},
        {"/lid/on", false, "", {}, false, false, false},
        {"/lid/off", true, "lid=0", {}, false, true},
        {"/lid/off", true, "", {}, false, false, false},
        // Timed holds.
        {"/hold/on/90.5", true, "deadline=set", 90.5},
        {"/hold/on/86400", true, "deadline=set", 86400},
        {"/hold/on/+1e2", true, "deadline=set", 100},
        {"/hold/on/.5", true, "deadline=set", 0.5},
        {"/hold/on/0", false, ""},
        {"/hold/on/-5", false, ""},
        {"/hold/on/86400.0001", false, ""},
        {"/hold/on/1e999", false, ""},
        {"/hold/on/xyz", false, ""},
        {"/hold/on/inf", false, ""},
        {"/hold/on/nan", false, ""},
        {"/hold/on/0x10", false, ""},
        {"/hold/on/", false, ""},
        {"/hold/on/60 ", false, ""},
        {"/hold/on/ 60", false, ""},
        {"/hold/on/6,5", false, ""},
        {"/hold/60", false, ""},
        // Worktree names reach the monitor only when every character is allowed.
        {"/reap/feature-1_a.b", true, "reap(feature-1_a.b)"},
        {"/reap/\u00DCbung-\u0663", true, "reap(\u00DCbung-\u0663)"},
        {"/reap/Cafe\u0301", true, "reap(Cafe\u0301)"},
        {"/reap/busy", false, "reap(busy)"},
        {"/reap/", false, ""},
        {"/reap/a b", false, ""},
        {"/reap/a/b", false, ""},
        {"/reap/../x", false, ""},
        {"/reap/name ", false, ""},
        // Process ids: decimal, an optional sign, within 32 bits.
        {"/pause/123", true, "pause(123)"},
        {"/resume/123", true, "resume(123)"},
        {"/pause/+123", true, "pause(123)"},
        {"/pause/2147483647", true, "pause(2147483647)"},
        {"/stop/123", true, "stop(123)"},
        {"/stop/77", false, "stop(77)"},
        {"/stop/-1", false, "stop(-1)"},
        {"/pause/2147483648", false, ""},
        {"/stop/-2147483649", false, ""},
        {"/stop/99999999999999999999", false, ""},
        {"/pause/", false, ""},
        {"/resume/", false, ""},
        {"/pause/+", false, ""},
        {"/stop/-", false, ""},
        {"/pause/12a", false, ""},
        {"/pause/0x10", false, ""},
        {"/pause/\u0661\u0662", false, ""},
        {"/pause/123 ", false, ""},
        {"/stop/xyz", false, ""},
        // The guardrail threshold, brought within 10 to 50.
        {"/guard/5", true, "threshold=10"},
        {"/guard/99", true, "threshold=50"},
        {"/guard/+30", true, "threshold=30"},
        {"/guard/-7", true, "threshold=10"},
        {"/guard/20", true, ""},
        {"/guard/99999999999999999999", false, ""},
        {"/guard/", false, ""},
        {"/guard/x", false, ""},
        {"/guard/30 ", false, ""},
        // No checkout of that name runs here.
        {"/changes/app/main", false, ""},
        {"/changes/app", false, ""},
        {"/nonsense", false, ""},
        {"", false, ""},
    };

    // Each case gets its own rig, so no state carries from one action to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("action \"") + c.action + "\"");
        RouterRig rig;
        AppModel& model = *rig.model;
        // Before: a timed hold of the person's, the guardrail at 20.
        model.engine().startManual(1000);
        model.watcher().setEnabled(c.watching);
        model.engine().setLidOverride(c.lidOn);
        model.engine().setLidSupportReady(c.lidReady);
        model.battery().setThreshold(20);
        // The setup's own changes are cleared so the log holds only what the action did.
        rig.log.clear();

        const QDateTime before = QDateTime::currentDateTimeUtc();
        EXPECT_EQ(rig.handle(QString::fromUtf8(c.action)), c.accepted);
        // Refused actions log nothing, except refused reap and stop commands: those reached the
        // fake monitor, which logged before it refused.
        EXPECT_EQ(rig.log.join(", "), QString::fromUtf8(c.effect));
        if (c.hold) {
            EXPECT_TRUE(model.engine().manualOn());
            ASSERT_TRUE(model.engine().deadline());
            // The deadline must fall between the hold length and 5 s more; for "/hold/on/90.5"
            // that is 90500 to 95500 ms after the command.
            const qint64 ms = before.msecsTo(*model.engine().deadline());
            EXPECT_GE(ms, qint64(*c.hold * 1000));
            EXPECT_LE(ms, qint64(*c.hold * 1000) + 5000);
        }
        // No live push comes from any table action, since no process completion is ever run here.
        EXPECT_EQ(rig.pushes, 0);
    }
}

TEST(CommandRouter, TestCommandStampsThePong) {
    RouterRig rig;
    const QDateTime before = QDateTime::currentDateTimeUtc();
    ASSERT_TRUE(rig.handle("/test"));
    ASSERT_TRUE(rig.model->lastPong());
    EXPECT_GE(*rig.model->lastPong(), before);
    EXPECT_LE(*rig.model->lastPong(), QDateTime::currentDateTimeUtc());
}

// With no feed URL the updater has no controller, and "/update" is accepted without a background
// check.
TEST(CommandRouter, UpdateAsksTheControllerWhenThereIsOne) {
    {
        RouterRig rig;
        ASSERT_EQ(rig.model->updater().controller(), nullptr);
        EXPECT_TRUE(rig.handle("/update"));
        EXPECT_EQ(rig.update.backgroundChecks, 0);
    }
    // A feed URL override makes the next model's updater build a controller, and "/update" then
    // asks it for exactly one background check.
    Bundle::setOverridesForTesting(
        QVariantMap{{"SUFeedURL", QStringLiteral("https://example.com/appcast.xml")}});
    RouterRig rig;
    ASSERT_NE(rig.model->updater().controller(), nullptr);
    EXPECT_TRUE(rig.handle("/update"));
    EXPECT_EQ(rig.update.backgroundChecks, 1);
    // The override is cleared so later tests build models with no controller.
    Bundle::setOverridesForTesting(std::nullopt);
}

TEST(CommandRouter, SleepDuringTheAgentHoldSnoozesTheWatcherAndRunsAPass) {
    RouterRig rig;
    AppModel& model = *rig.model;
    int passes = 0;
    QObject::connect(&model.watcher(), &AgentWatcher::passApplied, [&] { ++passes; });
    // An open-ended hold with the agents' hold also on, so /sleep has an agent hold to snooze
    // past.
    model.engine().startManual(std::nullopt);
    model.engine().setAgentHold(true);
    rig.log.clear();

    const QDateTime before = QDateTime::currentDateTimeUtc();
    ASSERT_TRUE(rig.handle("/sleep"));
    // manual=0 then snooze=set, and no deadline entry, since the open hold had none.
    EXPECT_EQ(rig.log.join(", "), "manual=0, snooze=set");
    const qint64 snoozed = before.msecsTo(*model.watcher().snoozeUntil());
    // The snooze ends 2700 s after the command, within 5 s of slack.
    EXPECT_GE(snoozed, 2700 * 1000);
    EXPECT_LE(snoozed, 2705 * 1000);
    // The pass it started finds the watcher snoozed and lets the agents' hold go.
    ASSERT_TRUE(waitUntil([&] { return passes > 0; }));
    EXPECT_FALSE(model.engine().agentHold());
    EXPECT_FALSE(model.engine().isHolding());
}

TEST(CommandRouter, ProcessCommandsPushTheStatusTwoOrFourSecondsAfterTheirWork) {
    // Two models side by side, so that each push is known by its model.
    RouterRig paused, stopped;
    QElapsedTimer clock;
    std::optional<qint64> pausePush, stopPush;
    // Each model gets its own push hook, so the elapsed time of each push is known by the command
    // that caused it.
    paused.model->pushLive = [&] {
        pausePush = clock.elapsed();
        ++paused.pushes;
    };
    stopped.model->pushLive = [&] {
        stopPush = clock.elapsed();
        ++stopped.pushes;
    };

    ASSERT_TRUE(paused.handle("/pause/1"));
    ASSERT_TRUE(stopped.handle("/stop/2"));
    // Pid 77 is refused by the fake monitor; its completion is kept but never called below, so it
    // adds no push.
    EXPECT_FALSE(stopped.handle("/stop/77"));   // refused: its completion never runs
    EXPECT_FALSE(stopped.handle("/pause/xyz")); // never reaches the monitor
    ASSERT_EQ(paused.completions.size(), 1u);
    ASSERT_EQ(stopped.completions.size(), 2u);
    // The monitor has done the work and rescanned.
    clock.start();
    paused.completions[0]();
    stopped.completions[0]();
    EXPECT_FALSE(pausePush || stopPush); // nothing at once

    ASSERT_TRUE(waitUntil([&] { return pausePush && stopPush; }, 15000));
    // A few milliseconds of slack for the clocks' rounding.
    EXPECT_GE(*pausePush, 2000 - 5);
    EXPECT_GE(*stopPush, 4000 - 5);
    EXPECT_LT(*pausePush, *stopPush);
    // Pending events are processed so a second push, if one were queued, would be counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(paused.pushes, 1);
    EXPECT_EQ(stopped.pushes, 1);
}

TEST(CommandRouter, AWorkEndingAfterTheModelIsGoneSchedulesNothing) {
    RouterRig rig;
    ASSERT_TRUE(rig.handle("/stop/6"));
    ASSERT_EQ(rig.completions.size(), 1u);
    // The model is destroyed before the work ends; the completion must then schedule no push.
    rig.model.reset();
    rig.completions[0]();
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.pushes, 0);
}

TEST(CommandRouter, TheModelsOwnMonitorRefusesWhatItDoesNotList) {
    ModelRig rig;
    ChildProcess child("/bin/sleep", {"60"});
    ASSERT_TRUE(child.started());
    int pushes = 0;
    rig.model->pushLive = [&] { ++pushes; };
    // A real child that the model's own monitor never listed, so all four process commands are
    // refused.
    const QString pid = QString::number(child.pid());
    for (const QString& action :
         {"/pause/" + pid, "/resume/" + pid, "/stop/" + pid, QStringLiteral("/reap/feature-x")})
        EXPECT_FALSE(rig.model->handleCommand(action)) << action.toStdString();
    // Signal 0 only checks that the process exists, confirming the child was never stopped.
    EXPECT_EQ(::kill(child.pid(), 0), 0); // still there, never signalled
    // The guard command needs no monitor listing and is still carried out.
    EXPECT_TRUE(rig.model->handleCommand("/guard/35"));
    EXPECT_EQ(rig.model->battery().threshold(), 35);
}

TEST(CommandRouter, ChangesOfARunningCheckoutGoToTheCloudLinkOfTheMoment) {
    GitSandbox sandbox;
    ASSERT_TRUE(sandbox.isValid());
    const QString repo = sandbox.init("shop");
    GitSandbox::write(repo + "/a.txt", "one\n");
    GitSandbox::commitAll(repo, "first");
    // The worktree's folder is "feature x" on branch "feature", with one uncommitted edit to
    // a.txt.
    const QString wt = sandbox.at("feature x");
    GitSandbox::git(repo, {"worktree", "add", "-q", "-b", "feature", wt});
    GitSandbox::write(wt + "/a.txt", "one\ntwo\n");

    RouterRig rig;
    AppModel& model = *rig.model;
    Workload busy;
    busy.kind = Workload::Kind::worktree;
    busy.title = "feature x";
    busy.root = wt;
    // The monitor lists the worktree under the title "feature x", which the command names match
    // against.
    model.process().setWorkloads({busy});

    std::vector<std::pair<QString, std::vector<FileChangeInfo>>> published;
    model.publishChanges = [&](const QString& key, const std::vector<FileChangeInfo>& changes) {
        published.emplace_back(key, changes);
    };
    // Branch name "feature" and a bare title both miss. Only "<repo>/<title>" with the space
    // written as %20 names the checkout.
    EXPECT_FALSE(rig.handle("/changes/shop/feature"));
    EXPECT_FALSE(rig.handle("/changes/feature%20x"));
    ASSERT_TRUE(rig.handle("/changes/shop/feature%20x"));
    // The link in place when the command came is the one that answers.
    model.publishChanges = nullptr;
    ASSERT_TRUE(waitUntil([&] { return !published.empty(); }, 20000));
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].first, "shop/feature x");
    // The key is "shop/feature x" with %20 decoded, and the list holds the single entry for a.txt.
    EXPECT_EQ(published[0].second, (std::vector<FileChangeInfo>{{"a.txt", "modified", 1, 0}}));
    // Reading changes touches no engine, watcher or battery state.
    EXPECT_EQ(rig.log.join(", "), "");
}

TEST(CommandRouter, PauseThroughTheModelsMonitorFreezesAListedServerThenPushes) {
    ModelRig rig;
    ProcessMonitor& monitor = rig.model->process();
    ChildProcess server("/bin/sleep", {"300"}, rig.home.path());
    ASSERT_TRUE(server.started());
    // The monitor's own reading holds the server, and the scanner lists it as a dev server.
    DevServer listed;
    listed.pid = server.pid();
    listed.startedAt = ProcInfo::startTime(server.pid());
    listed.root = rig.home.path();
    // The scanner's gatherer is replaced to always report this sleep process as a dev server, so
    // the monitor lists it on the next tick.
    AgentScannerProbe::setGatherer(*monitor.scanner(), [listed](const auto&, const auto&) {
        AgentScanner::Details details;
        details.devServers = {listed};
        return details;
    });
    AgentScannerProbe::setDevServers(*monitor.scanner(), {listed});
    monitor.tick();
    // The pause is sent only once the monitor's records hold the pid; before that it would be
    // refused.
    ASSERT_TRUE(waitUntil([&] { return monitor.lastRecords().count(server.pid()) > 0; }, 15000));

    QElapsedTimer clock;
    std::vector<qint64> pushes;
    rig.model->pushLive = [&] { pushes.push_back(clock.elapsed()); };
    clock.start();
    ASSERT_TRUE(rig.model->handleCommand(QStringLiteral("/pause/%1").arg(server.pid())));
    ASSERT_TRUE(waitUntil([&] { return pushes.size() == 1; }, 15000));
    // The push comes at least 2 s after the command, and the process is then in the stopped state
    // 'T'.
    EXPECT_GE(pushes[0], 2000 - 5);
    EXPECT_EQ(stateOf(server.pid()), 'T');

    ASSERT_TRUE(rig.model->handleCommand(QStringLiteral("/resume/%1").arg(server.pid())));
    // Resume goes through the same check and brings the process out of 'T'.
    EXPECT_TRUE(waitUntil([&] { return stateOf(server.pid()) != 'T'; }, 15000));
}

TEST(CommandRouter, ParsersOnTheirOwn) {
    // The full 32-bit range is accepted, down to INT32_MIN, and leading zeros read as decimal, so
    // "007" is 7.
    EXPECT_EQ(CommandRouter::pid("-2147483648"), std::optional<int32_t>(INT32_MIN));
    EXPECT_EQ(CommandRouter::pid("007"), std::optional<int32_t>(7));
    // The 64-bit range is exact: INT64_MIN parses, and one more than INT64_MAX is refused.
    EXPECT_EQ(CommandRouter::integer("-9223372036854775808"), std::optional<int64_t>(INT64_MIN));
    EXPECT_EQ(CommandRouter::integer("9223372036854775808"), std::nullopt);
    // A trailing point and a negative exponent are valid; a lone point and an exponent with no
    // digits are not.
    EXPECT_EQ(CommandRouter::holdSeconds("5."), std::optional<double>(5));
    EXPECT_EQ(CommandRouter::holdSeconds("1e-3"), std::optional<double>(0.001));
    EXPECT_EQ(CommandRouter::holdSeconds("."), std::nullopt);
    EXPECT_EQ(CommandRouter::holdSeconds("1e"), std::nullopt);
    // A no-break space is refused, and so is a dash with a combining accent, while letters from
    // any script pass.
    EXPECT_FALSE(CommandRouter::isWorktreeName("a\u00A0b"));
    EXPECT_FALSE(CommandRouter::isWorktreeName("-\u0301")); // a dash with an accent is no dash
    EXPECT_TRUE(CommandRouter::isWorktreeName("\u4E09\u5341"));
}

TEST(DebugCLIRunCommand, WaitsAsRenderWaitSays) {
    struct Case {
        std::optional<QString> value;
        double seconds;
    } cases[] = {
        {std::nullopt, 8}, {"0", 0},   {"2.5", 2.5}, {"soon", 8},
        {"", 8},           {"-1", -1}, {"inf", 8},   {"nan", 8},
    };
    // An absent, unparsable, infinite or NaN value waits the default 8 seconds, while "0" and even
    // "-1" are returned as they are.
    for (const Case& c : cases)
        EXPECT_EQ(EventLoopWait::modelSwitchWait(c.value), c.seconds)
            << (c.value ? c.value->toStdString() : "absent");

    // Timers fire while waiting; no wait returns at once.
    bool fired = false;
    QTimer::singleShot(10, [&] { fired = true; });
    // A zero wait returns before the 10 ms timer can fire; 0.2 s spins the event loop long enough
    // to run it.
    EventLoopWait::runFor(0);
    EXPECT_FALSE(fired);
    EventLoopWait::runFor(0.2);
    EXPECT_TRUE(fired);
}

TEST(DebugCLIRunCommand, NeedsAnActionAndRoutesItOnce) {
    RouterRig rig;
    // RENDER_WAIT is saved and set to 0 so the command returns without waiting; it is restored at
    // the end.
    const QByteArray saved = qgetenv("RENDER_WAIT");
    qputenv("RENDER_WAIT", "0");
    // Without an action the switch is skipped and the launch goes on.
    EXPECT_EQ(DebugCLI::handle({"tolvenor", "--run-command"}, *rig.model), std::nullopt);
    EXPECT_EQ(DebugCLI::handle({"tolvenor"}, *rig.model), std::nullopt);
    // The first occurrence's value, whatever it looks like.
    testing::internal::CaptureStdout();
    // The first --run-command takes the next word, itself "--run-command", as its action. The
    // router refuses that action, so handle prints "refused" and returns 1, and "/test" never
    // runs.
    EXPECT_EQ(DebugCLI::handle({"tolvenor", "--run-command", "--run-command", "/test"}, *rig.model),
              std::optional<int>(1));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "command --run-command: refused\n");
    // With "/test" never routed, no pong is stamped.
    EXPECT_FALSE(rig.model->lastPong());
    if (saved.isNull())
        qunsetenv("RENDER_WAIT");
    else
        qputenv("RENDER_WAIT", saved);
}
