/*
 * Lists three checks, in a fixed order, for when the phone does not pair; each has a symbol, a
 * title and a line of help. The given app name is spliced into the second and third checks. The
 * account check comes first, the one its own text calls the usual cause.
 */
#include "ui/onboarding/model/PairingCheck.h"

std::vector<PairingCheck> PairingCheck::all(const QString& appName) {
    return {
        {QStringLiteral("person.crop.circle.badge.checkmark"),
         QStringLiteral("Same Apple Account on both"),
         QStringLiteral("Different Apple Accounts on the Mac and the iPhone is the usual cause. "
                        "Settings > [your name] on the iPhone, System Settings > [your name] on "
                        "the Mac.")},
        {QStringLiteral("icloud"), QStringLiteral("iCloud Drive turned on"),
         QStringLiteral("On both devices, under [your name] > iCloud. ") + appName +
             QStringLiteral(" syncs through it.")},
        {QStringLiteral("menubar.rectangle"), appName + QStringLiteral(" open on the Mac"),
         QStringLiteral("Look for its spyglass in the menu bar. The Mac has to be awake and "
                        "online.")},
    };
}
