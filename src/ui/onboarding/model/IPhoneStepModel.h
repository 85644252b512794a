#pragma once
// The iPhone step: the header, the three ways to get the link onto the phone, the line that
// says how far the link with the phone is, and, after a minute without the phone, the things to
// check.

#include "app/SetupIssue.h"
#include "cloud/CloudSync.h"
#include "ui/onboarding/model/PairingCheck.h"
#include "ui/onboarding/model/StepHeaderText.h"
#include "ui/panel/model/PaletteColor.h"

#include <optional>
#include <utility>
#include <vector>

struct IPhoneStepModel {
    // The first that applies: the phone is connected; iCloud cannot be used (its issue);
    // waiting for the phone.
    enum class Line { connected, issue, waiting };

    StepHeaderText header{
        std::nullopt, QStringLiteral("Get it on your iPhone"),
        QStringLiteral("See every Mac's agents, servers and CI, and hear when something breaks. "
                       "Sign in to the same iCloud account; that's the whole pairing.")};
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
        "yet, Apple is still reviewing it - skip for now and come back from the menu bar.");

    Line line = Line::waiting;
    QString lineSymbol; // none for the waiting line (a spinner there)
    QString lineText;
    std::optional<PaletteColor> lineColor; // none: the secondary text colour
    // The issue's fix, when it has one: the button's label and what it does.
    std::optional<std::pair<QString, SetupIssue::Action>> fix;

    bool showChecklist = false;
    std::vector<PairingCheck> checklist;

    // The issue kinds that keep the phone from seeing this machine at all.
    static bool blocksPairing(SetupIssue::Kind kind);
    // `issues` is every current setup issue, dismissed ones included.
    static IPhoneStepModel make(CloudSync::PhoneLink phone, const std::vector<SetupIssue>& issues,
                                bool copied, bool waitedLong);
};
