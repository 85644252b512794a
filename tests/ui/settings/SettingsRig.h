#pragma once
// A real application model for the settings views: its services made but not started over fake
// power holds, login item, process listing, sleep holders, update facility and desktop opener,
// in a private home with private defaults. The test gives the build's values (update feed,
// analytics) and what the defaults hold before the services read them.

#include "app/AppModel.h"
#include "app/ServiceJournal.h"
#include "platform/Bundle.h"
#include "platform/Defaults.h"
#include "platform/fake/FakeLoginItem.h"
#include "platform/fake/FakePowerControl.h"
#include "platform/fake/FakeProcessListing.h"
#include "platform/fake/FakeSleepHolders.h"
#include "platform/fake/FakeSoftwareUpdate.h"
#include "platform/fake/FakeWorkspace.h"
#include "support/InstalledFakes.h"
#include "support/TempHome.h"

#include <memory>
#include <QThreadPool>
#include <QVariantMap>

struct SettingsRig {
    explicit SettingsRig(const QVariantMap& bundle = {}, const QVariantMap& stored = {},
                         bool lidReady = true)
        : previousDefaults(&platform::Defaults::standard()) {
        if (!bundle.isEmpty()) Bundle::setOverridesForTesting(bundle);
        for (auto it = stored.begin(); it != stored.end(); ++it)
            defaults.set(it.key(), it.value());
        platform::Defaults::install(&defaults);
        fakes.install<platform::PowerControl>(power);
        fakes.install<platform::LoginItem>(login);
        fakes.install<platform::SleepHolders>(holders);
        fakes.install<platform::ProcessListing>(listing);
        fakes.install<platform::SoftwareUpdate>(update);
        fakes.install<platform::Workspace>(workspace);
        listing.set(QString());
        power.lidOffFails = !lidReady;
        app = std::make_unique<AppModel>(factory);
    }
    ~SettingsRig() {
        app.reset();
        // Watcher passes and readings still on the pool read the fakes.
        QThreadPool::globalInstance()->waitForDone();
        platform::Defaults::install(previousDefaults);
        Bundle::setOverridesForTesting(std::nullopt);
    }
    SettingsRig(const SettingsRig&) = delete;
    SettingsRig& operator=(const SettingsRig&) = delete;

    AppModel& model() { return *app; }

    TempHome home;
    platform::MemoryDefaults defaults;
    platform::Defaults* previousDefaults;
    platform::FakePowerControl power;
    platform::FakeLoginItem login;
    platform::FakeSleepHolders holders;
    platform::FakeProcessListing listing;
    platform::FakeSoftwareUpdate update;
    platform::FakeWorkspace workspace{false}; // nothing opens on this desktop
    InstalledFakes fakes; // after the fakes: emptied before they go
    ServiceJournal factory;
    std::unique_ptr<AppModel> app;
};
