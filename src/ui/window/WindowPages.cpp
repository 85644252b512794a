#include "ui/window/WindowPages.h"

#include "app/AppModel.h"
#include "ui/panel/PanelPhoneRow.h"
#include "ui/window/MainWindow.h"
#include "ui/window/WindowHeading.h"
#include "ui/window/WindowNow.h"
#include "ui/window/WindowPage.h"
#include "ui/window/pages/WindowApps.h"
#include "ui/window/pages/WindowDeveloper.h"
#include "ui/window/pages/WindowMac.h"

namespace WindowPages {

namespace {

QWidget* heading(const PageHeading& h) {
    return new WindowHeading(h.title, h.count);
}

// A body stacked with no margins of its own goes into the page frame as its one item.
QWidget* framed(QWidget* body) {
    auto* page = new WindowPage;
    page->addItem(body);
    return page;
}

} // namespace

Maker makerFor(PanelTab page) {
    switch (page) {
    case PanelTab::now:
        return makeNow;
    case PanelTab::apps:
        return makeApps;
    case PanelTab::developer:
        return makeDeveloper;
    case PanelTab::mac:
        return makeMac;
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

QWidget* makeApps(MainWindow& window) {
    // Its own padding and scrolling: the table keeps its header in view.
    auto* page = new WindowApps(heading);
    page->setStatus(window.status());
    QObject::connect(&window, &MainWindow::statusChanged, page, &WindowApps::setStatus);
    return page;
}

QWidget* makeDeveloper(MainWindow& window) {
    auto* body = new WindowDeveloper(heading);
    body->attach(window.app());
    body->setStatus(window.status());
    QObject::connect(&window, &MainWindow::statusChanged, body, &WindowDeveloper::setStatus);
    return framed(body);
}

QWidget* makeMac(MainWindow& window) {
    auto* body = new WindowMac(heading);
    body->attach(window.app());
    auto* phone = new PanelPhoneRow;
    if (CloudSync* cloud = window.app().cloud()) phone->attach(*cloud);
    body->setPhoneRow(phone);
    return framed(body);
}

} // namespace WindowPages
