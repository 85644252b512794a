#pragma once
// The one line of the phone link at the foot of the machine's tab (and on the main window's
// page for it): "iPhone sync off" while the cloud link does not sync, else the link's state; only
// a phone never seen offers "Why?", which opens the onboarding at its phone step.

#include "cloud/CloudSync.h"
#include "ui/panel/model/PaletteColor.h"

#include <QString>

struct PanelPhoneRowModel {
    QString symbol;
    QString text;
    // Only a phone never seen is pressable: then the row is a button with the tooltip below
    // and the "Why?" text after the label.
    bool pressable = false;
    QString toolTip;
    QString setUp;
    PaletteColor color = PaletteColor::moonText;
    PaletteColor setUpColor = PaletteColor::moonlight;
    static constexpr qreal fontSize = 11;
    static constexpr int spacing = 4;

    bool operator==(const PanelPhoneRowModel&) const = default;

    static PanelPhoneRowModel make(const CloudSync::State& state, CloudSync::PhoneLink phone);
};
