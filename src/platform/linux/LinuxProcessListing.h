#pragma once
#include "platform/ProcessListing.h"

namespace platform {

// The listing read from /proc: the pass the sampler shares, so the watcher costs no walk of
// its own while the sampler runs.
class LinuxProcessListing : public ProcessListing {
public:
    std::shared_ptr<const ProcessPass> pass() override;
};

} // namespace platform
