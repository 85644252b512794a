#pragma once
// The analytics store over the app's typed user defaults, so that the settings, the queue and
// the sent log survive relaunches.

#include "analytics/AnalyticsStore.h"

namespace platform {
class Defaults;
}

class DefaultsAnalyticsStore : public AnalyticsStore {
public:
    // `defaults` is not owned and must outlive the store.
    explicit DefaultsAnalyticsStore(platform::Defaults& defaults);
    // Over the app's standard defaults store.
    DefaultsAnalyticsStore();

    std::optional<QVariant> object(const QString& key) const override;
    void set(const QString& key, const std::optional<QVariant>& value) override;
    void removeObject(const QString& key) override;

private:
    platform::Defaults& defaults_;
};
