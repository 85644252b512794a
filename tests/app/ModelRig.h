#pragma once
// A model for tests of what the phone's commands do: the real services (not started) over
// fake power holds, login item, process listing, sleep holders, host counters and update
// facility, in a private home, so that
// no hold reaches the machine and no watch pass finds the machine's own agents.

#include "app/AppModel.h"
#include "app/ServiceJournal.h"
#include "platform/fake/FakeHostStatistics.h"
#include "platform/fake/FakeLoginItem.h"
#include "platform/fake/FakePowerControl.h"
#include "platform/fake/FakeProcessListing.h"
#include "platform/fake/FakeSleepHolders.h"
#include "platform/fake/FakeSoftwareUpdate.h"
#include "support/InstalledFakes.h"
#include "support/TempHome.h"

#include <memory>
#include <QThreadPool>

struct ModelRig {
    ModelRig() {
        fakes.install<platform::PowerControl>(power);
        fakes.install<platform::LoginItem>(login);
        fakes.install<platform::ProcessListing>(listing);
        fakes.install<platform::SleepHolders>(holders);
        fakes.install<platform::HostStatistics>(host);
        fakes.install<platform::SoftwareUpdate>(update);
        listing.set(QString());
        model = std::make_unique<AppModel>(journal);
    }
    ~ModelRig() {
        model.reset();
        // Passes and readings still on the pool read the fakes: let them end first.
        QThreadPool::globalInstance()->waitForDone();
    }
    ModelRig(const ModelRig&) = delete;
    ModelRig& operator=(const ModelRig&) = delete;

    TempHome home;
    platform::FakePowerControl power;
    platform::FakeLoginItem login;
    platform::FakeProcessListing listing;
    platform::FakeSleepHolders holders;
    platform::FakeHostStatistics host;
    platform::FakeSoftwareUpdate update;
    InstalledFakes fakes; // after the fakes: emptied before they go
    ServiceJournal journal;
    std::unique_ptr<AppModel> model;
};
