#pragma once
// The main window's Mac page: the stay-awake controls under their heading, the setup problems
// under theirs while there is at least one, then the iPhone row with the way to the settings.

#include "ui/window/pages/model/PageHeading.h"

#include <QString>
#include <vector>

struct WindowMacModel {
    enum class Item {
        stayAwakeHeading,
        stayAwakeControls,
        setupHeading,
        setupCard,
        phoneAndSettings,
    };

    std::vector<Item> items;
    PageHeading stayAwakeHeading{QStringLiteral("Stay awake"), std::nullopt};
    PageHeading setupHeading{QStringLiteral("Setup"), std::nullopt};
    QString settingsTitle = QStringLiteral("Settings\u2026");

    bool operator==(const WindowMacModel&) const = default;

    bool shows(Item item) const;

    // `issues` is how many current setup problems there are, dismissed ones left out.
    static WindowMacModel make(size_t issues);

    static constexpr int maximumWidth = 520; // of the controls, the card and the iPhone row
    static constexpr int phoneRowSpaceAbove = 4;
};
