#pragma once
// Waits for the answer of an asynchronous request: starts it with a callback and runs the
// event loop until the callback has been called or the time limit passes.

#include "support/WaitUntil.h"

#include <memory>
#include <optional>

// `start` is called with a function taking the answer (of type T).
template <typename T, typename Start>
std::optional<T> answerOf(Start start, int timeoutMs = 10000) {
    auto out = std::make_shared<std::optional<T>>();
    start([out](const T& answer) { *out = answer; });
    waitUntil([&] { return out->has_value(); }, timeoutMs);
    return *out;
}
