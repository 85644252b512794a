/*
 * Installs the rig's private defaults and its fakes before making the model, so the model is built
 * over them. Teardown drops the model, waits for pool work, then restores the defaults that were
 * there before.
 */
#include "AppRig.h"

#include <QThreadPool>

AppRig::AppRig(bool lidReady, ServiceJournal* journal) : previousDefaults(&platform::Defaults::standard()) {
    platform::Defaults::install(&defaults);
    fakes.install<platform::PowerControl>(power);
    fakes.install<platform::LoginItem>(login);
    fakes.install<platform::SleepHolders>(holders);
    fakes.install<platform::ProcessListing>(listing);
    fakes.install<platform::LocalNotifications>(notifications);
    listing.set(QString());
    power.lidOffFails = !lidReady;
    model = std::make_unique<AppModel>(journal ? *journal : factory);
}

AppRig::~AppRig() {
    // The model goes first, while the defaults it was made over are still installed.
    model.reset();
    // Watcher passes still running in the pool read the fakes.
    QThreadPool::globalInstance()->waitForDone();
    platform::Defaults::install(previousDefaults);
}
