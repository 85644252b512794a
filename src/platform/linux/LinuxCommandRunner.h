#pragma once
#include "platform/CommandRunner.h"

namespace platform {

// Runs programs with posix_spawn in a process group of their own.
class LinuxCommandRunner : public CommandRunner {
public:
    std::optional<CommandResult> run(const QString& path, const QStringList& args,
                                     int timeoutMs) override;
};

} // namespace platform
