#pragma once
// An analytics store in memory only: the self-test and the debug probe, whose counts end with
// the process.

#include "analytics/AnalyticsStore.h"

#include <QVariantMap>

class MemoryAnalyticsStore : public AnalyticsStore {
public:
    std::optional<QVariant> object(const QString& key) const override;
    void set(const QString& key, const std::optional<QVariant>& value) override;
    void removeObject(const QString& key) override;

    QVariantMap values;
};
