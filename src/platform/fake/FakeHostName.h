#pragma once
#include "platform/HostName.h"

namespace platform {

// A host name that a test sets; absent until it does.
class FakeHostName : public HostName {
public:
    std::optional<QString> name;
    int reads = 0;

    std::optional<QString> localizedName() override {
        ++reads;
        return name;
    }
};

} // namespace platform
