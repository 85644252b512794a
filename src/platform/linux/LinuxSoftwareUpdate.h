#pragma once
#include "platform/SoftwareUpdate.h"

#include <QString>

namespace platform {

// Our own update checker: it fetches the feed over HTTP(S), reads the versions it lists and
// compares them with the running build. It never downloads or runs an installer: a cycle that
// finds a newer version tells the delegate what it found and ends without an error, one that
// finds none ends with `noUpdateError`, and a feed that cannot be fetched or read ends with `appcastError` or
// `appcastParseError`. A controller checks once at start and then once a day.
class LinuxSoftwareUpdate : public SoftwareUpdate {
public:
    // `currentBuild` is compared with the feed's versions; empty means the bundle's build.
    explicit LinuxSoftwareUpdate(QString currentBuild = {});

    std::unique_ptr<Controller> makeController(std::shared_ptr<Delegate> delegate) override;

private:
    QString currentBuild_;
};

} // namespace platform
