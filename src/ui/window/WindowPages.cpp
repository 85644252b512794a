#include "ui/window/WindowPages.h"

#include "ui/window/MainWindow.h"
#include "ui/window/WindowNow.h"

namespace WindowPages {

Maker makerFor(PanelTab page) {
    switch (page) {
    case PanelTab::now:
        return makeNow;
    // Until the Apps, Developer and Mac pages exist, their sections show the Now page.
    case PanelTab::apps:
        return makeNow;
    case PanelTab::developer:
        return makeNow;
    case PanelTab::mac:
        return makeNow;
    }
    return makeNow;
}

QWidget* makeNow(MainWindow& window) {
    auto* page = new WindowNow(window.app());
    page->setStatus(window.status());
    QObject::connect(&window, &MainWindow::statusChanged, page, &WindowNow::setStatus);
    QObject::connect(page, &WindowNow::sectionPicked, &window,
                     [&window](PanelTab section) { window.setSection(section); });
    return page;
}

} // namespace WindowPages
