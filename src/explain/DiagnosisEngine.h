#pragma once
// Watches for one process that keeps the CPU busy for a minute and a half or more and names
// it, once per process name in a run of the program, in one plain-language sentence: the
// on-device model's when the model can be used and its answer passes strict checks, else a
// fixed one. The attention card and the tray icon show `activeName` and `activeSentence`,
// which are always set and cleared together. Posts no notification. Main thread only.

#include "platform/LanguageModel.h"
#include "process/ProcessMonitor.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <set>
#include <vector>

class AgentWatcher;
class Notifier;
class QTimer;

class DiagnosisEngine : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    // What each tick reads: the monitor's sustained busy process and its latest samples, the
    // names of the coding agents at work, and the program's own names.
    struct Sources {
        std::function<std::optional<QString>()> sustainedName;
        std::function<std::optional<QDateTime>()> sustainedSince;
        std::function<std::vector<ProcessMonitor::Sample>()> top;
        std::function<QStringList()> agentMatches;
        std::function<std::set<QString>()> ownNames; // the process's own names when empty
    };

    static constexpr int tickSeconds = 20;
    static constexpr double defaultSustainedWindow = 90;
    // The longest sentence taken from the model (it is asked for under 120 characters).
    static constexpr int longestSentence = 160;

    // Reads the monitor and the watcher it is given. The notifier is kept but never used.
    DiagnosisEngine(ProcessMonitor& process, Notifier& notifier, AgentWatcher& watcher,
                    QObject* parent = nullptr);
    // Reads `sources`; `clock` gives the current time (the system clock when empty).
    explicit DiagnosisEngine(Sources sources, Clock clock = {}, QObject* parent = nullptr);
    ~DiagnosisEngine() override;

    // A tick every 20 seconds; the first comes 20 seconds from now. Does nothing while the
    // program runs inert or once started.
    void start();
    // One tick: clears what no longer holds, and names a process that has been the sustained
    // busy one for the whole window, unless it was named before in this run, is a coding
    // agent or is this program. A tick does not wait for an earlier one's model request.
    void evaluate();

    double sustainedWindow() const { return sustainedWindow_; }
    // Every name diagnosed so far; only grows.
    const std::set<QString>& notifiedNames() const { return notifiedNames_; }
    const std::optional<QString>& activeName() const { return activeName_; }
    const std::optional<QString>& activeSentence() const { return activeSentence_; }
    // Sets both (the state gallery shows its fixtures this way).
    void setActive(const std::optional<QString>& name, const std::optional<QString>& sentence);
    // One of the two alone, as plain setters.
    void setActiveName(const std::optional<QString>& name) { setActive(name, activeSentence_); }
    void setActiveSentence(const std::optional<QString>& sentence) {
        setActive(activeName_, sentence);
    }
    // The attention card's Dismiss: clears both; the name stays diagnosed.
    void dismiss() { setActive(std::nullopt, std::nullopt); }
    Notifier* notifier() const;

    // "node has been busy 1m at 97% CPU."
    static QString fallback(const QString& name, int64_t minutes, double percent);
    // What the model is told about the process.
    static QString prompt(const QString& name, int64_t minutes, double percent);
    static QString instructions();
    static platform::LanguageModel::Schema schema();
    // The sentence of a generated record when it passes every check: confidence not low (in
    // any letter case), the culprit exactly `name`, at most 160 characters. Not trimmed; an
    // empty sentence passes.
    static std::optional<QString> accepted(const QJsonObject& record, const QString& name);
    // The model's checked sentence, or nothing when the model cannot be used, fails or gives
    // an answer that fails a check. No time limit. Any thread; blocks.
    static std::optional<QString> onDeviceDiagnosis(platform::LanguageModel& model,
                                                    const QString& name, int64_t minutes,
                                                    double percent,
                                                    const std::atomic<bool>& cancelled);

signals:
    void activeNameChanged();
    void activeSentenceChanged();

private:
    void diagnose(const QString& name, int64_t minutes, double percent);

    double sustainedWindow_ = defaultSustainedWindow;
    std::set<QString> notifiedNames_;
    std::optional<QString> activeName_;
    std::optional<QString> activeSentence_;
    Sources sources_;
    QPointer<Notifier> notifier_;
    Clock clock_;
    QTimer* timer_ = nullptr;
    // Set when the engine goes, so that its model requests may stop early.
    std::shared_ptr<std::atomic<bool>> closing_ = std::make_shared<std::atomic<bool>>(false);
};
