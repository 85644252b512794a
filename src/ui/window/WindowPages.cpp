/*
 * Maps each section to a page maker and builds the pages. The Now, Apps and Developer makers seed
 * their page with the host's current snapshot and keep it fed through host.follow; the Mac page
 * takes no snapshot. The Developer and Mac bodies are wrapped in a WindowPage frame, while Now and
 * Apps bring their own scrolling. Bodies get the heading factory, so they build WindowHeading
 * widgets from their PageHeading data.
 */
#include "ui/window/WindowPages.h"

#include "app/AppModel.h"
#include "ui/panel/PanelPhoneRow.h"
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
    // Reached only for a value outside the four cases, which falls back to the Now page.
    return makeNow;
}

QWidget* makeNow(const Host& host) {
    auto* page = new WindowNow(host.app);
    page->setStatus(host.status);
    host.follow(page, [page](const std::optional<MachineStatus>& s) { page->setStatus(s); });
    // The pick function is copied into the lambda, so the connection does not rely on the host
    // outliving this call.
    QObject::connect(page, &WindowNow::sectionPicked, page,
                     [pick = host.pick](PanelTab section) { pick(section); });
    return page;
}

QWidget* makeApps(const Host& host) {
    // Its own padding and scrolling: the table keeps its header in view.
    auto* page = new WindowApps(heading);
    page->setStatus(host.status);
    host.follow(page, [page](const std::optional<MachineStatus>& s) { page->setStatus(s); });
    return page;
}

QWidget* makeDeveloper(const Host& host) {
    auto* body = new WindowDeveloper(heading);
    body->attach(host.app);
    body->setStatus(host.status);
    host.follow(body, [body](const std::optional<MachineStatus>& s) { body->setStatus(s); });
    return framed(body);
}

QWidget* makeMac(const Host& host) {
    auto* body = new WindowMac(heading);
    body->attach(host.app);
    auto* phone = new PanelPhoneRow;
    if (CloudSync* cloud = host.app.cloud()) phone->attach(*cloud);
    body->setPhoneRow(phone);
    return framed(body);
}

} // namespace WindowPages
