/*
 * Runs the busy-process diagnosis. Each timer tick in evaluate reads the injected sources and
 * clears the shown pair when the sustained process changes. Once a process has stayed sustained
 * for the whole window and passes the filters, it is marked as diagnosed and handed to diagnose.
 * diagnose shows the fixed sentence at once when no model is supported. Otherwise it runs
 * onDeviceDiagnosis through ModelRequest::start and shows the model's checked sentence, or the
 * fixed one. The shared closing flag outlives the engine, so a request still running can see that
 * it has gone.
 */
#include "explain/DiagnosisEngine.h"

#include "awake/AgentWatcher.h"
#include "awake/Notifier.h"
#include "explain/ModelRequest.h"
#include "platform/Runtime.h"
#include "platform/ShownText.h"
#include "process/ProcInfo.h"

#include <cmath>
#include <QTextBoundaryFinder>
#include <QTimer>

namespace {

// Characters as a person counts them: an accented letter or an emoji made of several code
// points counts once.
int characters(const QString& text) {
    // Counts the boundaries after position 0, so "ab" gives 2 and an empty string gives 0.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int n = 0;
    while (finder.toNextBoundary() != -1)
        ++n;
    return n;
}

// Truncates toward zero rather than rounding: 97.9 gives "97". NaN or infinity gives "0".
QString wholePercent(double percent) {
    return QString::number(std::isfinite(percent) ? int64_t(std::trunc(percent)) : 0);
}

} // namespace

DiagnosisEngine::DiagnosisEngine(ProcessMonitor& process, Notifier& notifier, AgentWatcher& watcher,
                                 QObject* parent)
    : DiagnosisEngine(
          [&] {
              // QPointer guards make each lambda return nothing once its monitor or watcher is
              // destroyed, which reads as no sustained process and no agents.
              QPointer<ProcessMonitor> p(&process);
              QPointer<AgentWatcher> w(&watcher);
              Sources s;
              s.sustainedName = [p]() -> std::optional<QString> {
                  return p ? p->sustainedName() : std::nullopt;
              };
              s.sustainedSince = [p]() -> std::optional<QDateTime> {
                  return p ? p->sustainedSince() : std::nullopt;
              };
              s.top = [p] { return p ? p->top() : std::vector<ProcessMonitor::Sample>{}; };
              s.agentMatches = [w] { return w ? w->matches() : QStringList{}; };
              return s;
          }(),
          {}, parent) {
    // Set after delegation because the Sources constructor takes no notifier.
    notifier_ = &notifier;
}

DiagnosisEngine::DiagnosisEngine(Sources sources, Clock clock, QObject* parent)
    : QObject(parent), sources_(std::move(sources)), clock_(std::move(clock)) {
    if (!clock_) clock_ = [] { return QDateTime::currentDateTimeUtc(); };
    if (!sources_.ownNames) sources_.ownNames = [] { return ProcInfo::ownNames(); };
}

Notifier* DiagnosisEngine::notifier() const {
    return notifier_.data();
}

DiagnosisEngine::~DiagnosisEngine() {
    // Only the flag is written. A running request holds its own copy of the shared pointer, so it
    // can still read the flag after the engine is gone.
    closing_->store(true);
}

void DiagnosisEngine::start() {
    // A second call finds the timer already made and returns, so two timers are never created.
    if (Runtime::inert.load() || timer_) return;
    timer_ = new QTimer(this);
    timer_->setInterval(tickSeconds * 1000);
    connect(timer_, &QTimer::timeout, this, &DiagnosisEngine::evaluate);
    timer_->start();
}

void DiagnosisEngine::setActive(const std::optional<QString>& name,
                                const std::optional<QString>& said) {
    // The sentence is shown and names the process; the name itself is matched and stays.
    const std::optional<QString> sentence =
        said ? std::optional(ShownText::clean(*said)) : std::nullopt;
    // Both comparisons happen before either field is assigned. Each signal then fires only for its
    // own field, and both fields are already updated when either one fires.
    const bool nameChanged = activeName_ != name;
    const bool sentenceChanged = activeSentence_ != sentence;
    activeName_ = name;
    activeSentence_ = sentence;
    if (nameChanged) emit activeNameChanged();
    if (sentenceChanged) emit activeSentenceChanged();
}

void DiagnosisEngine::evaluate() {
    const std::optional<QString> sustained =
        sources_.sustainedName ? sources_.sustainedName() : std::nullopt;
    // Whenever the monitor's sustained process differs from the shown name (including when there
    // is none), both fields are cleared. Clearing an already empty pair emits nothing.
    if (sustained != activeName_) setActive(std::nullopt, std::nullopt);

    const std::optional<QDateTime> since =
        sources_.sustainedSince ? sources_.sustainedSince() : std::nullopt;
    if (!sustained || !since || !since->isValid()) return;
    const QString name = *sustained;
    // Seconds the process has been sustained. For example, a start 100 s before clock_() gives
    // 100, which passes the default 90 s window.
    const double elapsed = double(since->msecsTo(clock_())) / 1000.0;
    if (elapsed < sustainedWindow_) return;
    // A name diagnosed earlier in this run is never diagnosed again, even after dismiss.
    if (notifiedNames_.count(name)) return;

    const QStringList agents = sources_.agentMatches ? sources_.agentMatches() : QStringList{};
    for (const QString& m : agents) {
        // An empty match names no agent (every name would contain it).
        if (m.isEmpty()) continue;
        // Substring test in both directions, case-sensitive: a match "node" excludes "node" and
        // "nodejs", and a match "nodejs" excludes "node".
        if (m.contains(name, Qt::CaseSensitive) || name.contains(m, Qt::CaseSensitive)) return;
    }
    // Called unchecked because the constructor always fills ownNames.
    if (sources_.ownNames().count(name)) return;

    // Marked before the model is asked, so later ticks never diagnose it a second time.
    notifiedNames_.insert(name);

    // Whole minutes, never below 1: 90 s gives floor(1.5) = 1, and 150 s gives 2.
    const int64_t minutes = std::max<int64_t>(1, int64_t(std::floor(elapsed / 60.0)));
    double percent = 0;
    // The first sample with this exact name supplies the percent. If the process is not among the
    // samples, the percent stays 0.
    if (sources_.top)
        for (const ProcessMonitor::Sample& s : sources_.top())
            if (s.name == name) {
                percent = s.percent;
                break;
            }
    diagnose(name, minutes, percent);
}

void DiagnosisEngine::diagnose(const QString& name, int64_t minutes, double percent) {
    const QString fixed = fallback(name, minutes, percent);
    platform::LanguageModel& model = platform::LanguageModel::current();
    // Without a supported model, the fixed sentence is shown at once and no background work
    // starts.
    if (!model.supported()) {
        setActive(name, fixed);
        return;
    }
    // The worker lambda captures a copy of the shared flag, not this, so the flag it reads stays
    // valid after the engine is destroyed.
    std::shared_ptr<std::atomic<bool>> closing = closing_;
    ModelRequest::start<std::optional<QString>>(
        this,
        [&model, name, minutes, percent, closing] {
            return onDeviceDiagnosis(model, name, minutes, percent, *closing);
        },
        [this, name, fixed](std::optional<QString> sentence) {
            // A missing or rejected answer falls back to the fixed sentence, which was computed
            // before the request.
            setActive(name, sentence.value_or(fixed));
        });
}

QString DiagnosisEngine::fallback(const QString& name, int64_t minutes, double percent) {
    return name + QStringLiteral(" has been busy ") + QString::number(minutes) +
           QStringLiteral("m at ") + wholePercent(percent) + QStringLiteral("% CPU.");
}

QString DiagnosisEngine::prompt(const QString& name, int64_t minutes, double percent) {
    return QStringLiteral("process: ") + name + QStringLiteral(" \u00b7 cpu: ") +
           wholePercent(percent) + QStringLiteral("% sustained for ") + QString::number(minutes) +
           QStringLiteral(" minutes \u00b7 nothing else notable");
}

QString DiagnosisEngine::instructions() {
    return QStringLiteral(
               "You are writing ONE short Mac notification sentence. Only restate the facts "
               "given \u2014 never invent a process, number, or cause. The culprit must be "
               "exactly the process name given, nothing else. One sentence, no exclamation "
               "marks, no emoji, under 120 characters. Confidence must be exactly one of: low, "
               "medium, high. If you are not confident in the cause, set confidence to low.") +
           QStringLiteral("\n\n") +
           QStringLiteral("Good: \"Safari has kept a core busy for 91 minutes, at 100% CPU.\"\n") +
           QStringLiteral(
               "Bad, never do this: \"Your Mac is running slow!!! Safari might be the issue "
               "maybe.\"");
}

platform::LanguageModel::Schema DiagnosisEngine::schema() {
    using Kind = platform::LanguageModel::Property::Kind;
    return {{
        {QStringLiteral("sentence"), Kind::text, {}},
        {QStringLiteral("culprit"), Kind::optionalText, {}},
        {QStringLiteral("confidence"), Kind::text, {}},
    }};
}

std::optional<QString> DiagnosisEngine::accepted(const QJsonObject& record, const QString& name) {
    const QJsonValue sentence = record.value(QStringLiteral("sentence"));
    const QJsonValue culprit = record.value(QStringLiteral("culprit"));
    const QJsonValue confidence = record.value(QStringLiteral("confidence"));
    if (!sentence.isString() || !confidence.isString()) return std::nullopt;
    // Only "low" (in any letter case) rejects; any other confidence string passes.
    if (confidence.toString().toLower() == QStringLiteral("low")) return std::nullopt;
    // A missing or null culprit is rejected, even though the schema marks it as optional text.
    if (!culprit.isString() || culprit.toString() != name) return std::nullopt;
    const QString text = sentence.toString();
    // Counted in graphemes, so a composed emoji counts as one character toward the 160.
    if (characters(text) > longestSentence) return std::nullopt;
    return text;
}

std::optional<QString> DiagnosisEngine::onDeviceDiagnosis(platform::LanguageModel& model,
                                                          const QString& name, int64_t minutes,
                                                          double percent,
                                                          const std::atomic<bool>& cancelled) {
    try {
        // A throw from the availability check is treated the same as an unavailable model.
        if (model.availability() != platform::LanguageModel::Availability::available)
            return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
    const platform::LanguageModel::Request request{instructions(), prompt(name, minutes, percent),
                                                   schema(), true};
    const std::optional<QJsonObject> record = ModelRequest::generate(model, request, cancelled);
    // No record gives no sentence, and the caller then shows the fallback.
    if (!record) return std::nullopt;
    return accepted(*record, name);
}
