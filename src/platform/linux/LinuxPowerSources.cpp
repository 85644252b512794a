#include "platform/linux/LinuxPowerSources.h"

#include "platform/linux/UPowerListener.h"

#include <cstdlib>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/linux/SysfsAttribute.h"

namespace platform {
namespace {

const QString kUPowerService = QStringLiteral("org.freedesktop.UPower");

std::optional<QByteArray> attribute(const QString& folder, const char* name) {
    return sysfs::attribute(folder + QLatin1Char('/') + QLatin1String(name));
}

std::optional<qint64> number(const QString& folder, const char* name) {
    return sysfs::number(folder + QLatin1Char('/') + QLatin1String(name));
}

// A supply whose scope is "Device" powers a peripheral, not this machine.
bool belongsToMachine(const QString& folder) {
    auto scope = attribute(folder, "scope");
    return !scope || *scope != "Device";
}

// Minutes for `amount` at `rate` (both in the same micro-units per hour); -1, as the system
// reports a time it is still working out, when there is no usable rate.
qint64 minutes(std::optional<qint64> amount, std::optional<qint64> rate) {
    if (!amount || !rate || *rate == 0 || *amount < 0) return -1;
    // Some drivers report the rate with a sign that follows the current's direction.
    const qint64 r = std::llabs(*rate);
    return (*amount * 60) / r;
}

// Time to full (charging) and to empty (discharging), from energy and power, else from
// charge and current.
std::pair<qint64, qint64> times(const QString& folder, const QByteArray& status) {
    const bool charging = status == "Charging";
    const bool discharging = status == "Discharging";
    auto energyNow = number(folder, "energy_now");
    auto power = number(folder, "power_now");
    const bool energy = energyNow && power;
    auto now = energy ? energyNow : number(folder, "charge_now");
    auto full = energy ? number(folder, "energy_full") : number(folder, "charge_full");
    auto rate = energy ? power : number(folder, "current_now");

    qint64 toFull = -1, toEmpty = -1;
    if (charging && now && full) toFull = minutes(*full - *now, rate);
    if (discharging) toEmpty = minutes(now, rate);
    return {toFull, toEmpty};
}

} // namespace

LinuxPowerSources::LinuxPowerSources(QString root, QString busAddress)
    : root_(std::move(root)), busAddress_(std::move(busAddress)) {}

std::optional<std::vector<QVariantMap>> LinuxPowerSources::descriptions() {
    QDir dir(root_);
    if (!QFileInfo(root_).isDir() || !dir.isReadable()) return std::nullopt;

    // Class entries are links to the devices' folders; name order keeps the list stable.
    const QStringList names =
        dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable, QDir::Name);

    std::vector<QString> batteries;
    bool onCharger = false;
    for (const QString& name : names) {
        const QString folder = dir.filePath(name);
        auto type = attribute(folder, "type");
        if (!type || !belongsToMachine(folder)) continue;
        if (*type == "Battery") {
            batteries.push_back(folder);
        } else if (*type == "Mains" || *type == "USB") {
            if (number(folder, "online").value_or(0) == 1) onCharger = true;
        }
    }

    std::vector<QVariantMap> out;
    for (const QString& folder : batteries) {
        QVariantMap d;
        d.insert(PowerSourceKey::type, QString::fromLatin1(PowerSourceValue::internalBattery));
        if (auto capacity = number(folder, "capacity"))
            d.insert(PowerSourceKey::currentCapacity, *capacity);
        d.insert(PowerSourceKey::powerSourceState,
                 QString::fromLatin1(onCharger ? PowerSourceValue::acPower
                                               : PowerSourceValue::batteryPower));
        auto status = attribute(folder, "status");
        if (status) d.insert(PowerSourceKey::isCharging, *status == "Charging");
        const auto [toFull, toEmpty] = times(folder, status.value_or(QByteArray()));
        d.insert(PowerSourceKey::timeToFullCharge, toFull);
        d.insert(PowerSourceKey::timeToEmpty, toEmpty);
        out.push_back(d);
    }
    return out;
}

bool LinuxPowerSources::notifyChanges(QObject* context, std::function<void()> onChange) {
    if (!context) return false;
    QDBusConnection bus =
        busAddress_.isEmpty()
            ? QDBusConnection::systemBus()
            : QDBusConnection::connectToBus(
                  busAddress_, QStringLiteral("tolvenor-power-%1").arg(quintptr(this), 0, 16));
    if (!bus.isConnected() || !bus.interface()) return false;
    if (!bus.interface()->isServiceRegistered(kUPowerService).value()) return false;

    // The listener lives as long as the context, so notices stop when their receiver goes.
    auto* listener = new UPowerListener(std::move(onChange), context);
    // No path: the daemon announces changes on itself and on each of its devices.
    const bool ok = bus.connect(
        kUPowerService, QString(), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("PropertiesChanged"), listener, SLOT(propertiesChanged(QDBusMessage)));
    if (!ok) delete listener;
    return ok;
}

} // namespace platform
