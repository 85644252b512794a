/*
 * Builds the lid step's content. The four explanatory points are always the same and in the same
 * order, with the product name spliced into the first two. A status line is chosen from the setup
 * state: only ready and broken produce one, and notInstalled leaves it empty, so no line shows
 * before any setup.
 */
#include "ui/onboarding/model/LidStepModel.h"

LidStepModel LidStepModel::make(AwakeEngine::LidSetup setup, bool inTray) {
    LidStepModel m;
    // The name is held once so that both points that mention it use the same name.
    const QString name = QStringLiteral("Tolvenor");
    m.points = {
        {QStringLiteral("lock.shield"),
         name + QStringLiteral(" can stop that while it's keeping the computer awake. Setting "
                               "it up needs no password.")},
        {QStringLiteral("terminal"),
         QStringLiteral("It asks the system to ignore the lid only while ") + name +
             QStringLiteral(" keeps the computer awake. Nothing is installed and no command "
                            "runs.")},
        {QStringLiteral("thermometer.medium"),
         QStringLiteral("If the computer gets hot or the battery low with the lid closed, it's "
                        "let sleep.")},
        {QStringLiteral("trash"),
         QStringLiteral("Turn it off any time in Settings, under Stay awake: Even with the lid "
                        "closed.")},
    };
    switch (setup) {
    case AwakeEngine::LidSetup::ready:
        // Only this text depends on inTray: it points to the tray icon, or to the main window when
        // there is no tray.
        m.status = Status{QStringLiteral("checkmark.circle.fill"),
                          inTray ? QStringLiteral("Set up. Turn it on from the tray icon under "
                                                  "Stay awake.")
                                 : QStringLiteral("Set up. Turn it on in the main window under "
                                                  "Stay awake."),
                          PaletteColor::okGreen};
        break;
    case AwakeEngine::LidSetup::broken:
        // Shown in the warning colour; the text tells the person that pressing Set Up asks the
        // system again.
        m.status =
            Status{QStringLiteral("exclamationmark.triangle.fill"),
                   QStringLiteral("The system refuses to ignore the lid. Set Up asks again."),
                   PaletteColor::glow};
        break;
    case AwakeEngine::LidSetup::notInstalled:
        // The status stays nullopt, so the step shows no status line.
        break;
    }
    return m;
}
