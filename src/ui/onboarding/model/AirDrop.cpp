/*
 * Hands a valid link to the platform workspace to open, and refuses an invalid one without trying.
 */
#include "ui/onboarding/model/AirDrop.h"

#include "platform/Workspace.h"

namespace AirDrop {

bool send(const QUrl& url) {
    if (!url.isValid()) return false;
    return platform::Workspace::current().open(url);
}

} // namespace AirDrop
