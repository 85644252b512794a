#pragma once
// This system has no on-device language model facility: the model is not supported, counts as
// unavailable on this device, and a request gives nothing. No request ever leaves the machine.

#include "platform/LanguageModel.h"

namespace platform {

class LinuxLanguageModel : public LanguageModel {
public:
    bool supported() override { return false; }
    Availability availability() override { return Availability::deviceNotEligible; }
    std::optional<QJsonObject> respond(const Request&, const std::atomic<bool>&) override {
        return std::nullopt;
    }
};

} // namespace platform
