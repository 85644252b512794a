#pragma once
// The one way every question asks the on-device model: check that the model can be used, open
// a fresh conversation with the question's instructions, have it fill in the question's record
// type from the prompt, and read the record. Requests run on a pool of their own, so a slow or
// hung model never holds back the sampler's or the watcher's work on the shared pool.

#include "explain/Explanation.h"
#include "platform/LanguageModel.h"
#include "platform/OffMainThread.h"

#include <atomic>
#include <functional>
#include <optional>
#include <QJsonObject>
#include <QString>

namespace ModelRequest {

using Availability = platform::LanguageModel::Availability;

// The generated record when the request succeeds and the record has the requested shape;
// nothing when the backend fails, throws or returns a record of another shape. Any thread.
std::optional<QJsonObject> generate(platform::LanguageModel& model,
                                    const platform::LanguageModel::Request& request,
                                    const std::atomic<bool>& cancelled);

// The whole request of an explanation question: `unavailable` with `unavailableText` of the
// reason when the model cannot be used now; otherwise an answer whose `what` and `why` are the
// record's texts under `whatKey` and `whyKey` and whose `sure` is its "sure" flag; `failed`
// when generation fails. Never `thinking`, never throws. Any thread; blocks.
Explanation explain(platform::LanguageModel& model,
                    const std::function<QString(Availability)>& unavailableText,
                    const platform::LanguageModel::Request& request, const QString& whatKey,
                    const QString& whyKey, const std::atomic<bool>& cancelled);

// The pool the model requests run on, one of the program's own: the end of the program waits
// for a request that ignores cancellation only as long as it waits for any other work.
QThreadPool& pool();

// Runs `work` on the model pool and hands its result to `then` on the main thread, unless
// `context` is gone by then.
template <class T>
void start(QObject* context, std::function<T()> work, std::function<void(T)> then) {
    OffMainThread::run(context, pool(), OffMainThread::utility, std::move(work),
                       [then = std::move(then)](QObject*, T result) { then(std::move(result)); });
}

} // namespace ModelRequest
