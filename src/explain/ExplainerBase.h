#pragma once
// The part of every explainer that does not depend on the kind of question: the change signal,
// the time limit, and one model request raced against that limit and against its caller going
// away. Main thread only.

#include "explain/Explanation.h"
#include "platform/LanguageModel.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <QObject>

class QTimer;

class ExplainerBase : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultTimeout{25'000};

    // What is stored, without asking, on a system that has no on-device model.
    static QString unsupportedText();

    explicit ExplainerBase(QObject* parent = nullptr);
    ~ExplainerBase() override;

    // How long a request may take before it counts as failed.
    std::chrono::milliseconds timeout() const { return timeout_; }
    void setTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }

signals:
    // Any answer was stored, changed or forgotten.
    void answersChanged();

protected:
    using Work = std::function<Explanation(platform::LanguageModel&, const std::atomic<bool>&)>;
    // The request's result, and whether it ended because its caller went away.
    using Done = std::function<void(const Explanation&, bool callerGone)>;

    // Runs `work` with the current model off the main thread. `done` runs once, here: with the
    // work's result when it comes first; with `failed` when the time limit passes first or
    // when `caller` (if given) is destroyed first. Either way the work is told to stop, and a
    // result that comes later is dropped, so a model that ignores the request to stop cannot
    // keep a question waiting.
    void request(Work work, QObject* caller, Done done);

private:
    struct Pending;
    void settle(const std::shared_ptr<Pending>& pending, const Explanation& result,
                bool callerGone);

    std::chrono::milliseconds timeout_ = defaultTimeout;
};
