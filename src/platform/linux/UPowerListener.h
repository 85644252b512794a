#pragma once
#include <functional>
#include <QDBusMessage>
#include <QObject>

namespace platform {

// Receives UPower's property-change signals and hands each one to a callback.
class UPowerListener : public QObject {
    Q_OBJECT
public:
    UPowerListener(std::function<void()> onChange, QObject* parent)
        : QObject(parent), onChange_(std::move(onChange)) {}

public slots:
    void propertiesChanged(const QDBusMessage&) {
        if (onChange_) onChange_();
    }

private:
    std::function<void()> onChange_;
};

} // namespace platform
