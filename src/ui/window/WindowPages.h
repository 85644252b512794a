#pragma once
// Which page the main window's detail column shows for a section. A page is a widget the
// window takes; it gets the window's snapshot through `MainWindow::statusChanged` and may
// select another section through `MainWindow::setSection`.

#include "ui/panel/PanelTab.h"

class MainWindow;
class QWidget;

namespace WindowPages {

using Maker = QWidget* (*)(MainWindow& window);

// The maker of the page shown for `page`. Pages that share a maker share the widget: the
// window builds a new page only when the maker changes.
Maker makerFor(PanelTab page);

QWidget* makeNow(MainWindow& window);
QWidget* makeApps(MainWindow& window);
QWidget* makeDeveloper(MainWindow& window);
QWidget* makeMac(MainWindow& window);

} // namespace WindowPages
