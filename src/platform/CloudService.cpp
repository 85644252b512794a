#include "platform/CloudService.h"

#include "platform/linux/SQLiteCloudService.h"

#include <atomic>

namespace platform {
namespace {
std::atomic<CloudService*> installedCloudService{nullptr};
} // namespace

CloudService& CloudService::current() {
    if (CloudService* s = installedCloudService.load(std::memory_order_acquire)) return *s;
    static SQLiteCloudService real;
    return real;
}

void CloudService::install(CloudService* service) {
    installedCloudService.store(service);
}

} // namespace platform
