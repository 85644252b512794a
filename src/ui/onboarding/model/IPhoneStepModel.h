#pragma once
// The iPhone step: the header, the ways to get the app's link onto the phone, and the line that
// says where the link with the phone stands. The phone app reads this computer through a private
// cloud database, which here is a file on this computer, so no phone can link to it: the step
// says so, and waits for nothing.

#include "app/SetupIssue.h"
#include "cloud/CloudSync.h"
#include "ui/onboarding/model/StepHeaderText.h"
#include "ui/panel/model/PaletteColor.h"

#include <optional>
#include <utility>
#include <vector>

struct IPhoneStepModel {
    // The first that applies: a phone is connected; the cloud cannot be used (its issue); no
    // phone can link to the store on this computer.
    enum class Line { connected, issue, cannotLink };

    StepHeaderText header{
        std::nullopt, QStringLiteral("Get it on your iPhone"),
        QStringLiteral("See every computer's agents, servers and CI, and hear when something "
                       "breaks. The app reads this computer through a private cloud database, "
                       "which here is a file on this computer.")};
    qreal codeSide = 132;
    QString codeLabel = QStringLiteral("QR code for the iPhone app");
    QString placeholderSymbol = QStringLiteral("qrcode");
    QString scanText = QStringLiteral("Scan with the iPhone's camera");
    QString copyTitle = QStringLiteral("Copy Link");
    QString copySymbol = QStringLiteral("link");
    QString shareTitle = QStringLiteral("Send via AirDrop");
    QString shareSymbol = QStringLiteral("square.and.arrow.up");
    // There is no AirDrop here, so the button that would send the link is not shown.
    bool showShare = false;
    QString note = QStringLiteral(
        "Opens TestFlight; install it if asked. If it says the beta is not accepting testers "
        "yet, Apple is still reviewing it - skip for now and come back from Settings.");

    Line line = Line::cannotLink;
    QString lineSymbol;
    QString lineText;
    std::optional<PaletteColor> lineColor; // none: the secondary text colour
    // The issue's fix, when it has one: the button's label and what it does.
    std::optional<std::pair<QString, SetupIssue::Action>> fix;

    // The issue kinds that keep the phone from seeing this machine at all.
    static bool blocksPairing(SetupIssue::Kind kind);
    // `issues` is every current setup issue, dismissed ones included.
    static IPhoneStepModel make(CloudSync::PhoneLink phone, const std::vector<SetupIssue>& issues,
                                bool copied);
};
