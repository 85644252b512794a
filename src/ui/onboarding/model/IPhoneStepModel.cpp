#include "ui/onboarding/model/IPhoneStepModel.h"

bool IPhoneStepModel::blocksPairing(SetupIssue::Kind kind) {
    // An unreachable iCloud is a passing sync error: the step keeps waiting through it.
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
                                      const std::vector<SetupIssue>& issues, bool copied,
                                      bool waitedLong) {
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
        m.line = Line::waiting;
        m.lineText =
            QStringLiteral("Waiting for your iPhone… open the app once and it appears here.");
    }
    m.showChecklist = waitedLong && !connected;
    if (m.showChecklist) m.checklist = PairingCheck::all(QStringLiteral("Tolvenor"));
    return m;
}
