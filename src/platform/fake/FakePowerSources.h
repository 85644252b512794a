#pragma once
#include "platform/PowerSources.h"

#include <QObject>
#include <QPointer>
#include <vector>

namespace platform {

// Power sources that a test sets, with change notices it sends by hand.
class FakePowerSources : public PowerSources {
public:
    void setDescriptions(std::optional<std::vector<QVariantMap>> descriptions) {
        descriptions_ = std::move(descriptions);
    }
    // Whether `notifyChanges` accepts listeners (a system with change notices).
    void setNoticesAvailable(bool available) { noticesAvailable_ = available; }
    // Announces a change to every listener whose context still lives.
    void announceChange();
    int listenerCount() const;

    std::optional<std::vector<QVariantMap>> descriptions() override { return descriptions_; }
    bool notifyChanges(QObject* context, std::function<void()> onChange) override;

    // A battery description with the usual keys.
    static QVariantMap battery(qint64 percent, bool onAC, bool charging, qint64 toFull = -1,
                               qint64 toEmpty = -1);

private:
    struct Listener {
        QPointer<QObject> context;
        std::function<void()> onChange;
    };
    std::optional<std::vector<QVariantMap>> descriptions_;
    bool noticesAvailable_ = true;
    std::vector<Listener> listeners_;
};

} // namespace platform
