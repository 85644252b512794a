#pragma once
// A real application model for the onboarding, whose cloud link runs over a private database
// in a temporary folder; `startSyncing()` starts the link and waits until it syncs (no phone
// has ever linked there).

#include "cloud/CloudRig.h"
#include "cloud/CloudSync.h"
#include "platform/CloudRecord.h"
#include "support/WaitUntil.h"
#include "ui/AppRig.h"

#include <gtest/gtest.h>
#include <QDateTime>

struct OnboardingRig {
    explicit OnboardingRig(bool lidReady = true) : app(lidReady) {}

    AppModel& model() { return *app.model; }
    CloudSync& cloud() { return *app.model->cloud(); }

    // The link syncing, its first tick over (which read the phone once) and the calls cleared.
    ::testing::AssertionResult startSyncing() {
        cloud().start();
        if (!waitUntil([&] {
                return cloud().state().isSyncing() &&
                       cloud().phone() != CloudSync::PhoneLink::unknown;
            }))
            return ::testing::AssertionFailure() << cloud().state().label().toStdString();
        waitUntil([] { return false; }, 50);
        store.cloud->clearCalls();
        return ::testing::AssertionSuccess();
    }
    // A phone registered a minute ago.
    bool linkPhone() {
        platform::CloudRecord r(QStringLiteral("PhoneRecords"), QStringLiteral("phone-registry"));
        r.set(QStringLiteral("tokens"),
              QStringList{QStringLiteral("A|%1|ios")
                              .arg(QDateTime::currentDateTimeUtc().toSecsSinceEpoch() - 60)});
        return store.cloud->seed(r);
    }
    int phoneReads() const {
        return int(store.cloud->calls().filter(QStringLiteral("fetch phone-registry")).size());
    }

    // Declared first: the cloud facility must be in place when the model is made.
    CloudRig store;
    AppRig app;
};
