#pragma once
// Doubles of every platform facility through which something could leave the process (power
// holds and the lid-closed mode, outside programs, notifications, the login item, the cloud,
// software updates, the on-device model, opened links, the process listing, command lines and
// listening sockets of other processes, other programs' sleep holds, browsers). Each one writes down every call it gets, so a test can show that
// nothing was asked of them. Installed while the object lives.

#include "platform/BrowserTabSource.h"
#include "platform/CloudService.h"
#include "platform/CommandLines.h"
#include "platform/CommandRunner.h"
#include "platform/LanguageModel.h"
#include "platform/ListeningSockets.h"
#include "platform/LocalNotifications.h"
#include "platform/LoginItem.h"
#include "platform/PowerControl.h"
#include "platform/ProcessListing.h"
#include "platform/SleepHolders.h"
#include "platform/SoftwareUpdate.h"
#include "platform/Workspace.h"

#include <memory>
#include <QStringList>

class StrictPlatform {
public:
    StrictPlatform();
    ~StrictPlatform();
    StrictPlatform(const StrictPlatform&) = delete;
    StrictPlatform& operator=(const StrictPlatform&) = delete;

    // Every call any of the doubles got, as "Facility.operation".
    QStringList calls;

private:
    struct Doubles;
    std::unique_ptr<Doubles> doubles_;
};
