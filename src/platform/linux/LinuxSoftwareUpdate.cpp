/*
 * Builds the update controller for a delegate: an AppcastController given the build to compare
 * against, which is the one passed in or, when that is empty, the bundle's build.
 */
#include "platform/linux/LinuxSoftwareUpdate.h"

#include "platform/Bundle.h"
#include "platform/linux/AppcastController.h"

namespace platform {

LinuxSoftwareUpdate::LinuxSoftwareUpdate(QString currentBuild)
    : currentBuild_(std::move(currentBuild)) {}

std::unique_ptr<SoftwareUpdate::Controller>
LinuxSoftwareUpdate::makeController(std::shared_ptr<Delegate> delegate) {
    return std::make_unique<AppcastController>(
        std::move(delegate), currentBuild_.isEmpty() ? Bundle::build() : currentBuild_);
}

} // namespace platform
