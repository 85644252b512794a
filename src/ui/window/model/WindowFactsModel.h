#pragma once
// The one strip of machine facts under the Now page's graphs: memory and swap, the fans when
// the snapshot has a fan reading, and the free disk space when it has one. Each fact has its
// symbol, its text and its level, which colours both.

#include "record/Reading.h"
#include "ui/panel/model/PaletteColor.h"

#include <optional>
#include <QLocale>
#include <QString>
#include <vector>

struct MachineStatus;

struct WindowFactsModel {
    struct Fact {
        QString icon;
        QString text;
        Reading reading = Reading::calm;
        bool operator==(const Fact&) const = default;
    };

    std::vector<Fact> facts; // in order; never empty (the memory fact is always there)

    bool operator==(const WindowFactsModel&) const = default;

    // The fan speed is grouped the way `locale` groups digits ("5,200" in English); every
    // other number is written in the C locale.
    static WindowFactsModel make(const MachineStatus& status, const QLocale& locale = QLocale());

    // The icon's colour: moonText, glow or alert.
    static PaletteColor iconColor(Reading reading);
    // The text's colour: none (the default text colour) when calm, else glow or alert.
    static std::optional<PaletteColor> textColor(Reading reading);

    static constexpr double fanNoticeLoad = 0.8;
    static constexpr double diskHarmGB = 10;
    static constexpr double diskNoticeGB = 25;
};
