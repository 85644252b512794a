/*
 * Keeps analytics values in the map `values`; setting none or an invalid QVariant removes the key
 * instead of storing it.
 */
#include "analytics/MemoryAnalyticsStore.h"

std::optional<QVariant> MemoryAnalyticsStore::object(const QString& key) const {
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return *it;
}

void MemoryAnalyticsStore::set(const QString& key, const std::optional<QVariant>& value) {
    if (!value || !value->isValid())
        values.remove(key);
    else
        values.insert(key, *value);
}

void MemoryAnalyticsStore::removeObject(const QString& key) {
    values.remove(key);
}
