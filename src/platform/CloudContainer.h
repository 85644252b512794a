#pragma once
// A cloud container: the user's account status with it and its private database.

#include "platform/CloudDatabase.h"
#include "platform/CloudResult.h"

#include <functional>
#include <QString>

namespace platform {

// The numbers are the platform's own; only `available` lets anything be read or written.
enum class CloudAccountStatus : int {
    couldNotDetermine = 0,
    available = 1,
    restricted = 2,
    noAccount = 3,
    temporarilyUnavailable = 4,
};

class CloudContainer {
public:
    using AccountDone = std::function<void(const CloudResult<CloudAccountStatus>&)>;

    virtual ~CloudContainer() = default;

    virtual QString identifier() const = 0;
    // Answers once, on the container's thread, never before the call returns. An answer (and
    // so `done`) must hold no share of the container itself: the container may have to end
    // while its answers are still on their way.
    virtual void accountStatus(AccountDone done) = 0;
    // Lives as long as the container.
    virtual CloudDatabase& privateDatabase() = 0;
    // How many times the private database was found to be another one than before (its store
    // deleted or replaced while the program ran): what was written into it once and is still
    // wanted has to be written again. It only grows; read it on the container's thread once an
    // answer has arrived, and every request answered after it was counted went to the new one.
    virtual quint64 databaseResets() const { return 0; }
};

} // namespace platform
