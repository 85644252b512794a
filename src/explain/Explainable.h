#pragma once
// What a question put to the on-device model offers: equality and a hash (the question itself
// is the key of the answers, so equal questions share one answer) and `ask`, which puts the
// question to the model and waits for its reply. `ask` runs off the main thread, never throws
// and never gives `thinking`.

#include "explain/Explanation.h"
#include "platform/LanguageModel.h"

#include <atomic>
#include <concepts>
#include <cstddef>

template <class Q>
concept Explainable = std::equality_comparable<Q> && std::copyable<Q> &&
    requires(const Q& q, platform::LanguageModel& model, const std::atomic<bool>& cancelled) {
    { q.hash() } -> std::convertible_to<size_t>;
    { Q::ask(q, model, cancelled) } -> std::same_as<Explanation>;
};
