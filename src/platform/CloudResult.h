#pragma once
// The answer to one cloud request: a value or the error it failed with.

#include "platform/CloudError.h"

#include <utility>
#include <variant>

namespace platform {

template <typename T> class CloudResult {
public:
    CloudResult(T value) : v_(std::move(value)) {}
    CloudResult(CloudError error) : v_(std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    const T& value() const { return std::get<0>(v_); }
    const CloudError& error() const { return std::get<1>(v_); }

private:
    std::variant<T, CloudError> v_;
};

} // namespace platform
