#pragma once
// Where every analytics setting, the waiting queue and the log of sent events are kept.

#include <optional>
#include <QString>
#include <QVariant>

class AnalyticsStore {
public:
    virtual ~AnalyticsStore() = default;

    // The value under `key`; nothing when the key is absent.
    virtual std::optional<QVariant> object(const QString& key) const = 0;
    // Stores the value; storing nothing removes the key.
    virtual void set(const QString& key, const std::optional<QVariant>& value) = 0;
    virtual void removeObject(const QString& key) = 0;
};
