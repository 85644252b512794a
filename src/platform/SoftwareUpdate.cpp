#include "platform/SoftwareUpdate.h"

namespace platform {

QString SoftwareUpdate::errorDomain() {
    return QStringLiteral("app.tolvenor.SoftwareUpdate");
}

} // namespace platform
