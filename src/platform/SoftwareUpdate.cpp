#include "platform/SoftwareUpdate.h"

#include "platform/linux/LinuxSoftwareUpdate.h"

#include "platform/FacilitySlot.h"

namespace platform {
namespace {
FacilitySlot<SoftwareUpdate, LinuxSoftwareUpdate> slot;
} // namespace

QString SoftwareUpdate::errorDomain() {
    return QStringLiteral("app.tolvenor.SoftwareUpdate");
}

SoftwareUpdate& SoftwareUpdate::current() { return slot.get(); }

void SoftwareUpdate::install(SoftwareUpdate* update) { slot.install(update); }

} // namespace platform
