#include "ui/onboarding/model/IPhoneStepModel.h"

bool IPhoneStepModel::blocksPairing(SetupIssue::Kind kind) {
    // A cloud store that cannot be used is listed among the setup issues; the step's line says
    // what is true of the phone either way.
    switch (kind) {
    case SetupIssue::Kind::iCloudSignedOut:
    case SetupIssue::Kind::iCloudRestricted:
    case SetupIssue::Kind::iCloudNeedsAttention:
    case SetupIssue::Kind::unsignedBuild:
        return true;
    default:
        return false;
    }
}

IPhoneStepModel IPhoneStepModel::make(CloudSync::PhoneLink phone,
                                      const std::vector<SetupIssue>& issues, bool copied) {
    IPhoneStepModel m;
    if (copied) {
        m.copyTitle = QStringLiteral("Copied");
        m.copySymbol = QStringLiteral("checkmark");
    }
    const bool connected = phone == CloudSync::PhoneLink::connected;
    const SetupIssue* blocking = nullptr;
    for (const SetupIssue& issue : issues)
        if (blocksPairing(issue.kind)) {
            blocking = &issue;
            break;
        }
    if (connected) {
        m.line = Line::connected;
        m.lineSymbol = QStringLiteral("checkmark.circle.fill");
        m.lineText = QStringLiteral("Your iPhone is connected");
        m.lineColor = PaletteColor::okGreen;
    } else if (blocking) {
        m.line = Line::issue;
        m.lineSymbol = blocking->symbol;
        m.lineText = blocking->title;
        m.lineColor = PaletteColor::glow; // the symbol's colour; the title keeps the text colour
        m.fix = blocking->action;
    } else {
        m.line = Line::cannotLink;
        m.lineSymbol = QStringLiteral("iphone.slash");
        m.lineText = QStringLiteral("No phone can link to this computer yet.");
    }
    return m;
}
