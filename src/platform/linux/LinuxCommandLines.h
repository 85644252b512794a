#pragma once
#include "platform/CommandLines.h"

namespace platform {

// Command lines from the process table: those of the newest shared pass while it is young,
// the rest read from /proc one process at a time.
class LinuxCommandLines : public CommandLines {
public:
    std::map<int32_t, QString> of(const std::vector<int32_t>& pids) override;
    std::map<int32_t, QString> known(const std::vector<int32_t>& pids) override;
};

} // namespace platform
