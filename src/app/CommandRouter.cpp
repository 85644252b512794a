#include "app/CommandRouter.h"

#include "record/FileChangeInfo.h"
#include "app/Updater.h"
#include "awake/AgentWatcher.h"
#include "awake/AwakeEngine.h"
#include "awake/BatteryMonitor.h"
#include "awake/Notifier.h"
#include "process/ProcessMonitor.h"
#include "workspace/ChangesRequest.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <QDateTime>
#include <QPointer>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QTimer>

namespace {

const QString kChanges = QStringLiteral("/changes/");
const QString kHoldOn = QStringLiteral("/hold/on/");
const QString kReap = QStringLiteral("/reap/");
const QString kPause = QStringLiteral("/pause/");
const QString kResume = QStringLiteral("/resume/");
const QString kStop = QStringLiteral("/stop/");
const QString kGuard = QStringLiteral("/guard/");

constexpr double kLongestHold = 86400;
constexpr int kLowestThreshold = 10;
constexpr int kHighestThreshold = 50;

} // namespace

CommandRouter::ProcessCommands CommandRouter::ProcessCommands::of(ProcessMonitor& monitor) {
    // The router lives for one command; the monitor lives with the model.
    QPointer<ProcessMonitor> m(&monitor);
    ProcessCommands commands;
    commands.pause = [m](int32_t pid, bool resume, std::function<void()> then) {
        return m && m->pause(pid, resume, std::move(then));
    };
    commands.stop = [m](int32_t pid, std::function<void()> then) {
        return m && m->stop(pid, std::move(then));
    };
    commands.reap = [m](const QString& worktree) { return m && m->reap(worktree); };
    return commands;
}

CommandRouter::CommandRouter(Host& model)
    : CommandRouter(model, ProcessCommands::of(model.process())) {}

CommandRouter::CommandRouter(Host& model, ProcessCommands process)
    : model_(model), process_(std::move(process)) {}

bool CommandRouter::handle(const QString& action) const {
    AwakeEngine& engine = model_.engine();
    AgentWatcher& watcher = model_.watcher();

    if (action.startsWith(kChanges)) {
        // The cloud link of this moment receives the answer, whenever git is done.
        ProcessMonitor& process = model_.process();
        return ChangesRequest::handle(action, *process.scanner(), process.workloads(),
                                      model_.changesPublisher());
    }
    if (action == u"/live") {
        model_.startLive();
        return true;
    }
    if (action == u"/hold/on" || action == u"/awake/always") {
        engine.startManual(std::nullopt);
        return true;
    }
    if (action == u"/awake/auto" || action == u"/awake/off") {
        // The awake switch: the person's hold ends, the watcher decides (or not at all).
        model_.setAwake(action == u"/awake/auto");
        return true;
    }
    if (action == u"/hold/off") {
        endManualHold();
        return true;
    }
    if (action == u"/watch/on" || action == u"/watch/off") {
        watcher.setEnabled(action == u"/watch/on");
        return true;
    }
    if (action == u"/test") {
        // Kind "test" goes past the notification budget, and the notifier hands it to the
        // phone as an event: that is the phone's answer.
        model_.notifier().send(QStringLiteral("Tolvenor test"),
                               QStringLiteral("Your computer can reach this phone."),
                               QStringLiteral("test"), false);
        model_.setLastPong(QDateTime::currentDateTimeUtc());
        return true;
    }
    if (action == u"/update") {
        // Without an update controller (no feed, or inert) there is nothing to check; the
        // command still counts.
        if (platform::SoftwareUpdate::Controller* controller = model_.updater().controller())
            controller->checkForUpdatesInBackground();
        return true;
    }
    if (action == u"/sleep") {
        endManualHold();
        // Agents would take the hold straight back: keep the watcher quiet for a while.
        if (engine.agentHold()) {
            watcher.setSnoozeUntil(QDateTime::currentDateTimeUtc().addSecs(sleepSnoozeSeconds));
            watcher.tickNow();
        }
        return true;
    }
    if (action == u"/lid/on") {
        // Installing lid support needs the person at the machine; from here it is only used.
        if (!engine.lidSupportReady()) return false;
        engine.setLidOverride(true);
        return true;
    }
    if (action == u"/lid/off") {
        engine.setLidOverride(false);
        return true;
    }
    if (action.startsWith(kHoldOn)) {
        // A bad length is not an error of its own: the later prefixes are tried, and none of
        // them matches.
        if (const std::optional<double> seconds = holdSeconds(action.mid(kHoldOn.size()))) {
            engine.startManual(*seconds);
            return true;
        }
    }
    if (action.startsWith(kReap)) {
        const QString name = action.mid(kReap.size());
        return isWorktreeName(name) && process_.reap && process_.reap(name);
    }
    if (action.startsWith(kPause) || action.startsWith(kResume)) {
        const bool resume = action.startsWith(kResume);
        const std::optional<int32_t> target = pid(action.mid((resume ? kResume : kPause).size()));
        return target && process_.pause &&
               process_.pause(*target, resume, pushAfter(pausePushDelayMs));
    }
    if (action.startsWith(kStop)) {
        const std::optional<int32_t> target = pid(action.mid(kStop.size()));
        return target && process_.stop && process_.stop(*target, pushAfter(stopPushDelayMs));
    }
    if (action.startsWith(kGuard)) {
        const std::optional<int64_t> n = integer(action.mid(kGuard.size()));
        if (!n) return false;
        model_.battery().setThreshold(
            int(std::clamp<int64_t>(*n, kLowestThreshold, kHighestThreshold)));
        return true;
    }
    return false;
}

void CommandRouter::endManualHold() const {
    model_.engine().setDeadline(std::nullopt);
    model_.engine().setManualOn(false);
}

std::function<void()> CommandRouter::pushAfter(int delayMs) const {
    Host* host = &model_;
    QPointer<QObject> model(&model_.asObject());
    return [host, model, delayMs] {
        if (!model) return;
        // The model is the timer's context: a model that is gone by then pushes nothing.
        QTimer::singleShot(delayMs, Qt::PreciseTimer, model.data(), [host, model] {
            if (model) host->pushLiveNow();
        });
    };
}

std::optional<double> CommandRouter::holdSeconds(const QString& text) {
    // ASCII digits only, so that the number reads the same in every locale.
    static const QRegularExpression decimal(
        QStringLiteral("^[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?$"));
    if (!decimal.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const double seconds = text.toLatin1().toDouble(&ok);
    // Written so that a value that is not a number fails too.
    if (!ok || !(seconds > 0 && seconds <= kLongestHold)) return std::nullopt;
    return seconds;
}

std::optional<int64_t> CommandRouter::integer(const QString& text) {
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    if (!whole.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return int64_t(n);
}

std::optional<int32_t> CommandRouter::pid(const QString& text) {
    const std::optional<int64_t> n = integer(text);
    if (!n || *n < std::numeric_limits<int32_t>::min() || *n > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return int32_t(*n);
}

bool CommandRouter::isWorktreeName(const QString& text) {
    if (text.isEmpty()) return false;
    // Character by character as the person sees them: a letter with its accents counts as
    // one letter.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
        const QStringView character = QStringView(text).mid(start, end - start);
        start = end;
        if (character == u"-" || character == u"_" || character == u".") continue;
        const char32_t first = character.toUcs4().value(0);
        if (!QChar::isLetter(first) && !QChar::isNumber(first)) return false;
    }
    return true;
}
