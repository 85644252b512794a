/*
 * Hands out the cloud-database facility through one file-local slot typed with the SQLite-backed
 * service; install() passes its argument straight to that slot.
 */
#include "platform/CloudService.h"

#include "platform/linux/SQLiteCloudService.h"

#include "platform/FacilitySlot.h"

namespace platform {
namespace {
FacilitySlot<CloudService, SQLiteCloudService> slot;
} // namespace

CloudService& CloudService::current() {
    return slot.get();
}

void CloudService::install(CloudService* service) {
    slot.install(service);
}

} // namespace platform
