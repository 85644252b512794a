/*
 * Builds the lid step's content from the engine's lid setup state: four explanatory points, each a
 * symbol name with its text, and an optional status with a symbol, a message and a palette colour.
 * The points never depend on the state; only the status does, and it is left unset when nothing is
 * installed.
 */
#include "ui/onboarding/LidStepModel.h"

LidStepModel LidStepModel::make(AwakeEngine::LidSetup setup) {
    LidStepModel m;
    // The app name is spliced into two of the points, so it appears once here rather than in each
    // string.
    const QString name = QStringLiteral("Tolvenor");
    // Always four points, in this order; the card shows them top to bottom whatever the setup
    // state.
    m.points = {
        {QStringLiteral("lock.shield"),
         name + QStringLiteral(" can stop that while it's keeping the Mac awake. Setting it up "
                               "asks for your admin password once.")},
        {QStringLiteral("terminal"),
         QStringLiteral("It adds one rule that lets ") + name +
             QStringLiteral(" run exactly two commands: turn sleep-on-lid-close off, and back on. "
                            "Nothing else.")},
        {QStringLiteral("thermometer.medium"),
         QStringLiteral("If the Mac gets hot or the battery low with the lid closed, it's let "
                        "sleep.")},
        {QStringLiteral("trash"),
         QStringLiteral("Remove it any time in Settings, under Stay awake: Remove Lid Setup. It "
                        "asks for your password the same way.")},
    };
    // Each enumerator is handled, so adding a state makes the compiler warn here.
    switch (setup) {
    // A working setup gets a green check and tells where the mode is switched on.
    case AwakeEngine::LidSetup::ready:
        m.status = Status{QStringLiteral("checkmark.circle.fill"),
                          QStringLiteral("Set up. Turn it on from the menu bar under Stay awake."),
                          PaletteColor::okGreen};
        break;
    // An installed rule that macOS rejects is shown in the warm glow colour, and the text points
    // at Set Up, which reinstalls it.
    case AwakeEngine::LidSetup::broken:
        m.status =
            Status{QStringLiteral("exclamationmark.triangle.fill"),
                   QStringLiteral("The rule is there but macOS refuses it. Set Up repairs it."),
                   PaletteColor::glow};
        break;
    // Nothing installed leaves `status` at its default, which the step reads as no status line.
    case AwakeEngine::LidSetup::notInstalled:
        break;
    }
    return m;
}
