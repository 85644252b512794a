#include "ui/onboarding/model/DoneStepModel.h"

using Onboarding::AwakeMode;

DoneStepModel DoneStepModel::make(AwakeMode mode, bool hasBattery, AwakeEngine::LidSetup lidSetup,
                                  CloudSync::PhoneLink phone) {
    DoneStepModel m;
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
    if (hasBattery)
        m.rows.push_back({QStringLiteral("laptopcomputer"), QStringLiteral("Lid closed"),
                          lidSetup == AwakeEngine::LidSetup::ready ? QStringLiteral("Ready")
                                                                   : QStringLiteral("Not set up")});
    if (phone == CloudSync::PhoneLink::connected)
        m.rows.push_back(
            {QStringLiteral("iphone"), QStringLiteral("iPhone"), QStringLiteral("Connected")});
    else
        m.rows.push_back({QStringLiteral("iphone"), QStringLiteral("iPhone"),
                          QStringLiteral("Not yet · set up from the menu bar"), true});
    return m;
}
