/*
 * Fills the done step's summary from the current choices. The header keeps its tray wording unless
 * there is no tray. Rows are then appended in a fixed order: stay awake, then the lid row on a
 * machine with a battery, then the iPhone row. A machine without a battery therefore gets two
 * rows, and one with a battery gets three.
 */
#include "ui/onboarding/model/DoneStepModel.h"

using Onboarding::AwakeMode;

DoneStepModel DoneStepModel::make(AwakeMode mode, bool hasBattery, AwakeEngine::LidSetup lidSetup,
                                  CloudSync::PhoneLink phone, bool inTray) {
    DoneStepModel m;
    // Only the lead changes; the header's symbol and title keep their defaults.
    if (!inTray)
        m.header.lead = QStringLiteral("Tolvenor lives in its own window. Start it again any time "
                                       "to see this computer, or to change any of this.");
    QString awake;
    switch (mode) {
    case AwakeMode::automatic:
        awake = QStringLiteral("While agents run");
        break;
    case AwakeMode::always:
        awake = QStringLiteral("Always");
        break;
    case AwakeMode::off:
        awake = QStringLiteral("Off");
        break;
    }
    m.rows.push_back({QStringLiteral("cup.and.saucer.fill"), QStringLiteral("Stay awake"), awake});
    // Any lid state other than ready, broken as well as notInstalled, reads "Not set up".
    if (hasBattery)
        m.rows.push_back({QStringLiteral("laptopcomputer"), QStringLiteral("Lid closed"),
                          lidSetup == AwakeEngine::LidSetup::ready ? QStringLiteral("Ready")
                                                                   : QStringLiteral("Not set up")});
    // Any phone state other than connected, unknown included, gives the "Can't link yet" row with
    // reopensPhone set, which makes that row the button back to the iPhone step.
    if (phone == CloudSync::PhoneLink::connected)
        m.rows.push_back(
            {QStringLiteral("iphone"), QStringLiteral("iPhone"), QStringLiteral("Connected")});
    else
        m.rows.push_back({QStringLiteral("iphone"), QStringLiteral("iPhone"),
                          QStringLiteral("Can't link yet"), true});
    return m;
}
