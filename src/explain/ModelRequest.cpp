/*
 * Implements the blocking model call that the questions share, and the pool it runs on. explain
 * first checks availability and then calls generate. generate turns a throw, a missing record or a
 * record that fails the schema into nothing, and explain maps that nothing to failed.
 */
#include "explain/ModelRequest.h"

#include <QThreadPool>

namespace ModelRequest {

std::optional<QJsonObject> generate(platform::LanguageModel& model,
                                    const platform::LanguageModel::Request& request,
                                    const std::atomic<bool>& cancelled) {
    std::optional<QJsonObject> record;
    try {
        record = model.respond(request, cancelled);
    } catch (...) {
        // The error is dropped: the person sees that no answer came, not why.
        return std::nullopt;
    }
    if (!record || !request.schema.conforms(*record)) return std::nullopt;
    return record;
}

Explanation explain(platform::LanguageModel& model,
                    const std::function<QString(Availability)>& unavailableText,
                    const platform::LanguageModel::Request& request, const QString& whatKey,
                    const QString& whyKey, const std::atomic<bool>& cancelled) {
    // The starting value is only a placeholder: a throw from availability() returns failed before
    // the value is read.
    Availability availability = Availability::otherReason;
    try {
        availability = model.availability();
    } catch (...) {
        return Explanation::failed();
    }
    if (availability != Availability::available)
        return Explanation::unavailable(unavailableText(availability));
    const std::optional<QJsonObject> record = generate(model, request, cancelled);
    if (!record) return Explanation::failed();
    // The two texts are read under the caller's keys, but sure always comes from the "sure" key,
    // so every schema must name that key.
    return Explanation::answer(record->value(whatKey).toString(), record->value(whyKey).toString(),
                               record->value(QStringLiteral("sure")).toBool());
}

QThreadPool& pool() {
    static QThreadPool& shared = OffMainThread::ownPool(4);
    return shared;
}

} // namespace ModelRequest
