// The Developer page over the real process monitor: a real dev server (a listening child in a
// project folder of a private home) is found by the monitor's own scan, shows in the server
// table, pauses and resumes through its row, and Stop… then Stop ends it; the next snapshot no
// longer lists it, and a Stop pressed on a row of an outdated snapshot is refused and changes
// nothing.

#include "app/AppModel.h"
#include "platform/DistantPast.h"
#include "process/ProcessMonitor.h"
#include "support/ChildProcess.h"
#include "support/TestListener.h"
#include "support/WaitUntil.h"
#include "ui/AppRig.h"
#include "ui/panel/PanelLabel.h"
#include "ui/panel/RowActionButton.h"
#include "ui/panel/StopConfirmButtons.h"
#include "ui/window/pages/ServerTableRowView.h"
#include "ui/window/pages/WindowDeveloper.h"
#include "ui/window/pages/WindowServerTable.h"
#include "workspace/AgentScanner.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QThreadPool>

namespace {

const DevServerInfo* listed(const MachineStatus& status, int32_t pid) {
    if (!status.agentkit || !status.agentkit->servers) return nullptr;
    for (const DevServerInfo& s : *status.agentkit->servers)
        if (s.pid == pid) return &s;
    return nullptr;
}

// Readings and a fresh scan until the snapshot says what `done` wants.
MachineStatus scanUntil(AppModel& model, const std::function<bool(const MachineStatus&)>& done) {
    MachineStatus status;
    waitUntil(
        [&] {
            model.process().scanner()->setLastDetailRefresh(distantPast());
            model.process().tick();
            QThreadPool::globalInstance()->waitForDone();
            waitUntil([] { return false; }, 50); // the results arrive on this thread
            status = model.statusPayload();
            return done(status);
        },
        20000);
    return status;
}

void press(QAbstractButton* button) {
    ASSERT_TRUE(button);
    button->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

TEST(PagesIntegration, ARealServerIsPausedAndStoppedFromTheServerTable) {
    AppRig rig;
    const QString project = rig.home.file("code/storefront");
    ASSERT_TRUE(QDir().mkpath(project));
    TestListener server(project);
    ASSERT_TRUE(server.ready());
    const int32_t pid = server.pid();
    const QString id = QString::number(pid);

    MachineStatus status =
        scanUntil(*rig.model, [&](const MachineStatus& s) { return listed(s, pid) != nullptr; });
    ASSERT_TRUE(listed(status, pid)) << "the monitor's scan never listed the server";

    WindowDeveloper page;
    page.attach(*rig.model);
    page.setStatus(status);
    ASSERT_TRUE(page.serverTable());
    WindowServerTable& table = *page.serverTable();
    ServerTableRowView* row = table.rowView(id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->portsLabel()->text(), ":" + QString::number(server.ports().front()));

    // Pause: the process stops, and once a snapshot says so the row offers Resume and no Open.
    press(row->pauseButton());
    ASSERT_TRUE(waitUntil([&] { return stateOf(pid) == 'T'; }, 10000));
    status = scanUntil(*rig.model, [&](const MachineStatus& s) {
        const DevServerInfo* d = listed(s, pid);
        return d && d->paused.value_or(false);
    });
    page.setStatus(status);
    row = table.rowView(id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->pauseButton()->symbol(), "play.fill");
    EXPECT_FALSE(row->openButton());
    press(row->pauseButton());
    ASSERT_TRUE(waitUntil([&] { return stateOf(pid) != 'T'; }, 10000));
    status = scanUntil(*rig.model, [&](const MachineStatus& s) {
        const DevServerInfo* d = listed(s, pid);
        return d && !d->paused.value_or(false);
    });
    page.setStatus(status);
    const MachineStatus running = status;

    // Stop… asks; a refresh in between keeps the question; Stop ends the server.
    press(table.rowView(id)->stopButton());
    page.setStatus(scanUntil(*rig.model, [](const MachineStatus&) { return true; }));
    ASSERT_EQ(table.confirming(), id);
    press(table.rowView(id)->confirmButtons()->stopButton());
    EXPECT_FALSE(table.confirming());
    ASSERT_TRUE(waitUntil([&] { return stateOf(pid) == 'Z' || stateOf(pid) == '?'; }, 15000));
    status = scanUntil(*rig.model, [&](const MachineStatus& s) { return !listed(s, pid); });
    EXPECT_FALSE(listed(status, pid));

    // A row of an outdated snapshot: the monitor refuses the pid, the table stays as it was.
    page.setStatus(running);
    ASSERT_TRUE(page.serverTable());
    const WindowServerTableModel before = page.serverTable()->model();
    press(page.serverTable()->rowView(id)->stopButton());
    press(page.serverTable()->rowView(id)->confirmButtons()->stopButton());
    EXPECT_EQ(page.serverTable()->model(), before);
    EXPECT_FALSE(rig.model->process().stop(pid));

    page.setStatus(status);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (page.serverTable()) {
        EXPECT_FALSE(page.serverTable()->rowView(id));
    }
    QThreadPool::globalInstance()->waitForDone();
}
