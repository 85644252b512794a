#pragma once
#include "platform/HostName.h"
#include "platform/linux/DBusLink.h"
#include "platform/OffMainThread.h"

#include <functional>
#include <memory>

namespace platform {

// The "pretty" host name that systemd-hostnamed keeps (the one desktop settings show, with
// spaces and capitals), asked over the system bus; when hostnamed does not answer or has none,
// the kernel's host name; absent when that is empty too.
class LinuxHostName : public HostName {
public:
    using KernelName = std::function<QString()>;

    // An empty address means the system bus; `kernelName` defaults to the kernel's host name.
    explicit LinuxHostName(QString systemBusAddress = {}, KernelName kernelName = {});

    // On the main thread the pretty name comes from the last reading (a new one is started in
    // the background), so a slow hostnamed never stalls the caller; elsewhere it is read now.
    std::optional<QString> localizedName() override;

    // The pretty name alone, read now; absent without an answer or with an empty name.
    std::optional<QString> prettyName();

private:
    std::shared_ptr<DBusLink> system_;
    KernelName kernelName_;
    OffMainThread::Reading<std::optional<QString>> pretty_;
};

} // namespace platform
