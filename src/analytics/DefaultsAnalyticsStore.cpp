/*
 * Maps the analytics store calls onto the app's defaults store, which it borrows and does not own.
 */
#include "analytics/DefaultsAnalyticsStore.h"

#include "platform/Defaults.h"

DefaultsAnalyticsStore::DefaultsAnalyticsStore(platform::Defaults& defaults)
    : defaults_(defaults) {}

DefaultsAnalyticsStore::DefaultsAnalyticsStore()
    : DefaultsAnalyticsStore(platform::Defaults::standard()) {}

std::optional<QVariant> DefaultsAnalyticsStore::object(const QString& key) const {
    return defaults_.object(key);
}

void DefaultsAnalyticsStore::set(const QString& key, const std::optional<QVariant>& value) {
    // An absent or invalid QVariant removes the key, so set(key, nullopt) and removeObject(key)
    // leave the same state.
    if (!value || !value->isValid())
        defaults_.remove(key);
    else
        defaults_.set(key, *value);
}

void DefaultsAnalyticsStore::removeObject(const QString& key) {
    defaults_.remove(key);
}
