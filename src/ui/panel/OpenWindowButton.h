#pragma once
// The button at the trailing end of the panel's tab bar that opens the main window: the
// "macwindow" symbol in a 22-point square that responds over its whole area, also on Ctrl+O.
// The panel closes itself a moment after, once the window is on its way.

#include "ui/panel/SymbolButton.h"

class OpenWindowButton : public SymbolButton {
    Q_OBJECT
public:
    explicit OpenWindowButton(QWidget* parent = nullptr);

    // How long after opening the window the panel is closed.
    static constexpr int closeDelayMs = 250;
    static QString help();

private:
    void open();
};
