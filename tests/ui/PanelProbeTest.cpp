// The panel probe on a private bus: with its switch on, a tab signal switches the open panel's
// tab and the log gets the request and the three reports of the panel window; the open signal
// lists the windows and clicks the status item. With the switch off nothing listens and no
// file is made. The log is appended to and never written through a symbolic link.

#include "ui/PanelProbe.h"
#include "../ui/AppRig.h"
#include "platform/Defaults.h"
#include "support/PrivateBus.h"
#include "support/WaitUntil.h"
#include "ui/panel/MenuView.h"
#include "ui/panel/PanelController.h"

#include <gtest/gtest.h>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

const QString kSwitch = QStringLiteral("debug.panelProbe");

// The probe with its switch as given and its log in a private folder; put back afterwards.
struct ProbeRig {
    explicit ProbeRig(bool on) {
        platform::Defaults::standard().set(kSwitch, on);
        log = dir.path() + "/tolvenor-probe.log";
        PanelProbe::resetForTesting(log);
    }
    ~ProbeRig() {
        platform::Defaults::standard().remove(kSwitch);
        PanelProbe::resetForTesting();
    }
    QStringList lines() const {
        QFile f(log);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    // The messages, without their time stamps (checked to be "<0-999>.<3 digits> ").
    QStringList messages() const {
        static const QRegularExpression stamp(QStringLiteral("^\\d{1,3}\\.\\d{3} "));
        QStringList out;
        for (const QString& line : lines()) {
            EXPECT_TRUE(stamp.match(line).hasMatch()) << line.toStdString();
            out << QString(line).remove(stamp);
        }
        return out;
    }
    QTemporaryDir dir;
    QString log;
};

void sendSignal(QDBusConnection& bus, const QString& member, const QVariantList& args) {
    QDBusMessage message =
        QDBusMessage::createSignal(QStringLiteral("/"), PanelProbe::interface, member);
    message.setArguments(args);
    ASSERT_TRUE(bus.send(message));
}

} // namespace

TEST(PanelProbe, NumbersAndFramesReadAsTheirDefaultText) {
    EXPECT_EQ(PanelProbe::decimal(612), "612.0");
    EXPECT_EQ(PanelProbe::decimal(0.5), "0.5");
    EXPECT_EQ(PanelProbe::decimal(1.2), "1.2");
    EXPECT_EQ(PanelProbe::decimal(-3), "-3.0");
    EXPECT_EQ(PanelProbe::frame(QRect(1190, 498, 340, 600)), "(1190.0, 498.0, 340.0, 600.0)");
}

TEST(PanelProbe, TabSignalSwitchesTheTabAndLogsTheReports) {
    PrivateBus bus;
    if (!bus.running()) GTEST_SKIP() << bus.error().toStdString();
    AppRig rig; // its defaults first: the probe reads its switch from them
    ProbeRig probe(true);
    PanelController panel(*rig.model);
    MenuView* menu = panel.menu();
    menu->setSnapshotProvider([] { return MachineStatus{}; });

    QDBusConnection listener = QDBusConnection::connectToBus(bus.address(), "probe-listener");
    QDBusConnection sender = QDBusConnection::connectToBus(bus.address(), "probe-sender");
    ASSERT_TRUE(listener.isConnected() && sender.isConnected());
    PanelProbe::start(listener);
    PanelProbe::start(listener);
    EXPECT_EQ(PanelProbe::observerCount(), 2) << "a second start registers nothing more";

    panel.open();
    sendSignal(sender, "tab", {QStringLiteral("Developer")});
    ASSERT_TRUE(waitUntil([&] { return menu->tab() == PanelTab::developer; }));
    ASSERT_TRUE(waitUntil([&] { return probe.lines().join('\n').contains("+1.2s"); }));

    const QStringList m = probe.messages();
    const QString frame = PanelProbe::frame(panel.window()->frameGeometry());
    ASSERT_GE(m.size(), 5);
    EXPECT_TRUE(m[0].startsWith("content height ")) << m[0].toStdString();
    EXPECT_EQ(m[0], "content height " + PanelProbe::decimal(menu->height()));
    EXPECT_EQ(m.mid(m.size() - 4),
              (QStringList{"tab -> Developer", "  +0.1s panel vis=true " + frame,
                           "  +0.5s panel vis=true " + frame, "  +1.2s panel vis=true " + frame}));

    // A name that is no tab's, or no name at all: logged and passed on, the tab stays.
    sendSignal(sender, "tab", {QStringLiteral("apps")});
    sendSignal(sender, "tab", {42});
    ASSERT_TRUE(waitUntil([&] { return probe.messages().contains("tab -> ?"); }));
    EXPECT_TRUE(probe.messages().contains("tab -> apps"));
    EXPECT_EQ(menu->tab(), PanelTab::developer);

    // "open" lists the windows, the status item first, and clicks it: the open panel closes.
    sendSignal(sender, "open", {});
    ASSERT_TRUE(waitUntil([&] { return !panel.isOpen(); }));
    const QStringList after = probe.messages();
    const auto windows = std::find_if(after.begin(), after.end(),
                                      [](const QString& l) { return l.startsWith("windows: "); });
    ASSERT_NE(windows, after.end());
    EXPECT_TRUE(windows->startsWith("windows: StatusBarItem vis=false (0.0, 0.0, 0.0, 0.0) | "))
        << windows->toStdString();
    EXPECT_TRUE(windows->contains("MenuBarExtraWindow vis=true " + frame));
    EXPECT_TRUE(after.contains("clicking PanelController action=toggle target=StatusBarItem"));
    EXPECT_TRUE(waitUntil([&] {
        const QStringList now = probe.messages();
        return std::any_of(now.begin(), now.end(), [&](const QString& l) {
            return l.startsWith("after: ") && l.contains("MenuBarExtraWindow vis=false");
        });
    }));
    QDBusConnection::disconnectFromBus("probe-listener");
    QDBusConnection::disconnectFromBus("probe-sender");
}

TEST(PanelProbe, SwitchedOffNothingListensAndNoFileIsMade) {
    PrivateBus bus;
    if (!bus.running()) GTEST_SKIP() << bus.error().toStdString();
    AppRig rig;
    ProbeRig probe(false);
    PanelController panel(*rig.model);
    panel.menu()->setSnapshotProvider([] { return MachineStatus{}; });
    QDBusConnection listener = QDBusConnection::connectToBus(bus.address(), "probe-off-listener");
    QDBusConnection sender = QDBusConnection::connectToBus(bus.address(), "probe-off-sender");
    PanelProbe::start(listener);
    EXPECT_EQ(PanelProbe::observerCount(), 0);

    panel.open(); // its height report included
    sendSignal(sender, "tab", {QStringLiteral("Mac")});
    PanelProbe::write("anything");
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(panel.menu()->tab(), PanelTab::now);
    EXPECT_FALSE(QFileInfo::exists(probe.log));

    // Turning the switch on while running changes nothing until the next launch.
    platform::Defaults::standard().set(kSwitch, true);
    PanelProbe::write("still nothing");
    EXPECT_FALSE(QFileInfo::exists(probe.log));
    panel.close();
    QDBusConnection::disconnectFromBus("probe-off-listener");
    QDBusConnection::disconnectFromBus("probe-off-sender");
}

TEST(PanelProbe, LogIsAppendedAndNeverWrittenThroughALink) {
    ProbeRig probe(true);
    PanelProbe::write("first");
    PanelProbe::write("second");
    EXPECT_EQ(probe.messages(), (QStringList{"first", "second"}));
    EXPECT_EQ(QFileInfo(probe.log).permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());

    // Someone else's link at the log's place: the file it points to stays as it was.
    QFile::remove(probe.log);
    const QString victim = probe.dir.path() + "/victim";
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep\n");
    }
    ASSERT_TRUE(QFile::link(victim, probe.log));
    PanelProbe::write("through the link");
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "keep\n");
    EXPECT_TRUE(QFileInfo(probe.log).isSymLink());

    // A folder in its place is not written either.
    QFile::remove(probe.log);
    ASSERT_TRUE(QDir().mkdir(probe.log));
    PanelProbe::write("into a folder");
    EXPECT_TRUE(QFileInfo(probe.log).isDir());
}
