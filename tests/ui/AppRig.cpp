#include "AppRig.h"

#include <QThreadPool>

AppRig::AppRig(bool lidReady, ServiceJournal* journal) : previousDefaults(&platform::Defaults::standard()) {
    platform::Defaults::install(&defaults);
    platform::PowerControl::install(&power);
    platform::LoginItem::install(&login);
    platform::SleepHolders::install(&holders);
    platform::ProcessListing::install(&listing);
    listing.set(QString());
    power.lidOffFails = !lidReady;
    model = std::make_unique<AppModel>(journal ? *journal : factory);
}

AppRig::~AppRig() {
    model.reset();
    // Watcher passes still running in the pool read the fakes.
    QThreadPool::globalInstance()->waitForDone();
    platform::ProcessListing::install(nullptr);
    platform::SleepHolders::install(nullptr);
    platform::LoginItem::install(nullptr);
    platform::PowerControl::install(nullptr);
    platform::Defaults::install(previousDefaults);
}
