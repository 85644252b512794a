/*
 * Runs one model request off the main thread and races it against a single-shot timer and, when a
 * caller is given, that caller's destruction. All three outcomes share one Pending record through
 * shared pointers, and settle is the single gate. The first outcome to reach it marks the record
 * settled, raises the cancel flag the work reads, removes the timer and the caller connection, and
 * calls done once. Any later outcome finds settled set and returns without effect.
 */
#include "explain/ExplainerBase.h"

#include "explain/ModelRequest.h"

#include <QTimer>

// Held by the timer, caller and result lambdas, so it lives until the last of them is released.
struct ExplainerBase::Pending {
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
    Done done;
    QTimer* timer = nullptr;
    QMetaObject::Connection callerGone;
    bool settled = false;
};

QString ExplainerBase::unsupportedText() {
    // No on-device language model exists here, so every question ends in this sentence.
    return QStringLiteral("Needs an on-device language model, which this system doesn't have.");
}

ExplainerBase::ExplainerBase(QObject* parent) : QObject(parent) {}

ExplainerBase::~ExplainerBase() = default;

void ExplainerBase::request(Work work, QObject* caller, Done done) {
    auto pending = std::make_shared<Pending>();
    pending->done = std::move(done);

    pending->timer = new QTimer(this);
    pending->timer->setSingleShot(true);
    pending->timer->setInterval(int(timeout_.count()));
    connect(pending->timer, &QTimer::timeout, this,
            [this, pending] { settle(pending, Explanation::failed(), false); });
    if (caller)
        pending->callerGone = connect(caller, &QObject::destroyed, this, [this, pending] {
            settle(pending, Explanation::failed(), true);
        });
    pending->timer->start();

    platform::LanguageModel& model = platform::LanguageModel::current();
    // The work keeps its own shared pointer to the flag, so the flag stays valid if the work ends
    // long after settle has run.
    std::shared_ptr<std::atomic<bool>> cancelled = pending->cancelled;
    ModelRequest::start<Explanation>(
        this,
        [work = std::move(work), &model, cancelled]() {
            Explanation result = Explanation::failed();
            try {
                result = work(model, *cancelled);
            } catch (...) {
            }
            // A question never answers "thinking"; anything that claims so counts as no answer.
            if (result.isThinking()) result = Explanation::failed();
            return result;
        },
        [this, pending](Explanation result) { settle(pending, result, false); });
}

void ExplainerBase::settle(const std::shared_ptr<Pending>& pending, const Explanation& result,
                           bool callerGone) {
    if (pending->settled) return;
    pending->settled = true;
    pending->cancelled->store(true);
    disconnect(pending->callerGone);
    pending->timer->stop();
    // deleteLater rather than delete, because settle can be running inside this very timer's
    // timeout signal.
    pending->timer->deleteLater();
    Done done = std::move(pending->done);
    done(result, callerGone);
}
