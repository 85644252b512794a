#pragma once
#include "platform/Workspace.h"

namespace platform {

// Web and mail addresses go to the desktop's default handler. Nothing else has a target here:
// the system-settings deep links in particular name panes of a settings app this platform does
// not have, so opening one fails.
class LinuxWorkspace : public Workspace {
public:
    bool open(const QUrl& url) override;

    // Whether an address of this kind has a handler on this platform at all.
    static bool hasTarget(const QUrl& url);
};

} // namespace platform
