#pragma once
// A real application model whose services are made but not started, over fake power holds,
// login item, process listing, sleep holders and notifications, private defaults and a
// private home.

#include "app/AppModel.h"
#include "app/ServiceJournal.h"
#include "platform/Defaults.h"
#include "platform/fake/FakeLocalNotifications.h"
#include "platform/fake/FakeLoginItem.h"
#include "platform/fake/FakePowerControl.h"
#include "platform/fake/FakeProcessListing.h"
#include "platform/fake/FakeSleepHolders.h"
#include "support/InstalledFakes.h"
#include "support/TempHome.h"

#include <memory>

struct AppRig {
    // `lidReady` is whether the lid-closed mode works when the model is made.
    // `journal`, when given (and outliving the rig), makes the model's services instead of
    // the rig's own.
    explicit AppRig(bool lidReady = true, ServiceJournal* journal = nullptr);
    ~AppRig();
    AppRig(const AppRig&) = delete;
    AppRig& operator=(const AppRig&) = delete;

    TempHome home;
    platform::MemoryDefaults defaults;
    platform::Defaults* previousDefaults;
    platform::FakePowerControl power;
    platform::FakeLoginItem login;
    platform::FakeSleepHolders holders;
    platform::FakeProcessListing listing;
    // A notification service that answers, so no rig asks the machine's own session bus.
    platform::FakeLocalNotifications notifications{true};
    InstalledFakes fakes; // after the fakes: emptied before they go
    ServiceJournal factory;
    std::unique_ptr<AppModel> model;
};
