#pragma once
#include "platform/Environment.h"

namespace platform {

// $HOME (else the password database), read once; variables from the process environment.
class LinuxEnvironment : public Environment {
public:
    QString home() override;
    std::optional<QString> value(const QString& name) override;
};

} // namespace platform
