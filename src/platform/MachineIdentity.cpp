#include "platform/MachineIdentity.h"

#include "platform/Defaults.h"

#include <QUuid>

namespace MachineIdentity {

QString machineID() {
    static const QString id = machineID(platform::Defaults::standard());
    return id;
}

QString machineID(platform::Defaults& defaults) {
    // An empty string names no machine: every record name built from it would be shared by
    // all machines that have one, so it is replaced like a missing value.
    if (auto stored = defaults.stringValue(QStringLiteral("machineID"));
        stored && !stored->isEmpty())
        return *stored;
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toLower();
    defaults.set(QStringLiteral("machineID"), id);
    return id;
}

} // namespace MachineIdentity
