#pragma once
// The cloud-database facility: whether this build may use it, and its containers.

#include "platform/CloudContainer.h"

#include <memory>
#include <QString>

namespace platform {

class CloudService {
public:
    virtual ~CloudService() = default;

    // Whether the running program carries the cloud entitlement.
    virtual bool entitled() = 0;
    // The container with that identifier, opened on first use; main thread.
    virtual std::shared_ptr<CloudContainer> container(const QString& identifier) = 0;

    // The container every part of this program uses.
    static QString appContainer() { return QStringLiteral("iCloud.app.tolvenor"); }

    // The facility the program uses: the Linux backend chosen in platform/linux/Facilities.cpp,
    // unless a test installed another.
    static CloudService& current();
    static void install(CloudService* service); // nullptr restores the real one; not owned
};

} // namespace platform
