#pragma once
// A subscription of the cloud database: a query subscription names a record type (its
// predicate is always true here) and the changes it fires on; one that carries notification
// info shows an alert on the phone.

#include <optional>
#include <QString>
#include <QStringList>

namespace platform {

struct CloudSubscription {
    enum Fires : int { onRecordCreation = 1, onRecordUpdate = 2, onRecordDeletion = 4 };

    struct NotificationInfo {
        QString titleLocalizationKey;
        QStringList titleLocalizationArgs;
        QString alertLocalizationKey;
        QStringList alertLocalizationArgs;
        QString soundName;

        bool operator==(const NotificationInfo&) const = default;
    };

    QString subscriptionID;
    std::optional<QString> recordType; // only query subscriptions have one
    int firesOn = onRecordCreation;
    std::optional<NotificationInfo> notificationInfo;

    bool operator==(const CloudSubscription&) const = default;
};

} // namespace platform
