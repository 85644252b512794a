// The program on a real X display, as a person meets it: its icon docks in a tray host, a click
// on the icon opens the 340-wide panel beside it, the panel's key opens the main window, and a
// click on a sidebar row draws the row's highlight behind its label. Skips with the rig's reason
// where no X server can be started.

#include "platform/Defaults.h"
#include "support/DisplayRig.h"
#include "support/PrivateProgram.h"
#include "support/WaitUntil.h"

#include <cmath>
#include <gtest/gtest.h>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

namespace {

constexpr int kPanelWidth = 340;
// Inside the sidebar's highlight, right of the row's label and clear of its rounded corners.
constexpr int kTintColumn = 130;

std::optional<QRect> windowOfWidth(const DisplayRig& rig, qint64 pid, int width) {
    for (unsigned long id : rig.visibleWindowsOf(pid))
        if (auto g = rig.geometry(id); g && g->width() == width) return g;
    return std::nullopt;
}

int distance(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
           std::abs(qBlue(a) - qBlue(b));
}

} // namespace

TEST(RealDisplay, TrayClickOpensThePanelBesideTheIconAndTheSidebarHighlightsUnderItsLabel) {
    DisplayRig rig;
    if (!rig.ready()) GTEST_SKIP() << rig.error().toStdString();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // A person who went through the welcome already: no onboarding window in the way.
    platform::JsonFileDefaults(home.path() + "/.config/Tolvenor/app.tolvenor.mac.json")
        .set("onboarding.completed.v1", true);

    RunningProgram program;
    program.process.setProcessEnvironment(rig.environment(home.path()));
    program.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.process.start(TOLVENOR_BINARY, {});
    ASSERT_TRUE(program.process.waitForStarted(10000));
    const qint64 pid = program.process.processId();
    const QString shots = QDir::tempPath() + "/tolvenor-real-display";
    QDir().mkpath(shots);

    ASSERT_TRUE(waitUntil([&] { return rig.trayIcon().has_value(); }, 30000))
        << "the icon never docked in the tray host";
    const QRect icon = *rig.trayIcon();

    // A click on the icon opens the panel beside it: under the icon (the tray is at the top),
    // reaching over the icon's column, 340 wide, on the screen.
    ASSERT_TRUE(rig.click(icon.center()));
    std::optional<QRect> panel;
    ASSERT_TRUE(waitUntil(
        [&] {
            panel = windowOfWidth(rig, pid, kPanelWidth);
            return panel.has_value();
        },
        15000))
        << (rig.screenshot(shots + "/no-panel.png"), "no 340-wide panel opened");
    EXPECT_GE(panel->top(), icon.bottom());
    EXPECT_LE(panel->top() - icon.bottom(), 24) << "the panel is far from the icon";
    EXPECT_LE(panel->left(), icon.center().x());
    EXPECT_GE(panel->right(), icon.center().x());
    EXPECT_GE(panel->left(), 0);
    EXPECT_LE(panel->right(), 1280);

    // The panel's key opens the main window; a click on the first sidebar row selects it.
    ASSERT_TRUE(rig.key("ctrl+o"));
    std::optional<QRect> window;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (unsigned long id : rig.visibleWindowsOf(pid))
                if (auto g = rig.geometry(id); g && g->width() > kPanelWidth + 200) window = g;
            return window.has_value();
        },
        15000))
        << (rig.screenshot(shots + "/no-window.png"), "the main window did not open");
    // The sidebar's first row: 10 below the top, 28 high.
    const QPoint rowCentre = window->topLeft() + QPoint(70, 10 + 14);
    ASSERT_TRUE(rig.click(rowCentre));
    const QString shot = shots + "/sidebar.png";
    QImage screen;
    ASSERT_TRUE(waitUntil(
        [&] {
            if (!rig.screenshot(shot)) return false;
            screen = QImage(shot).convertToFormat(QImage::Format_RGB32);
            // The highlight is drawn behind the clicked row.
            const QRgb background = screen.pixel(window->left() + 3, window->top() + 200);
            return distance(screen.pixel(window->left() + kTintColumn, rowCentre.y()), background) >
                   12;
        },
        15000))
        << "no highlight under the clicked row; see " << shot.toStdString();

    // The highlight's rows, found down a column clear of the symbol and the label.
    const int x = window->left() + kTintColumn;
    const QRgb background = screen.pixel(window->left() + 3, window->top() + 200);
    const QRgb tint = screen.pixel(x, rowCentre.y());
    int top = rowCentre.y(), bottom = rowCentre.y();
    while (top > window->top() && distance(screen.pixel(x, top - 1), tint) <= 12)
        --top;
    while (bottom < window->top() + 120 && distance(screen.pixel(x, bottom + 1), tint) <= 12)
        ++bottom;
    EXPECT_GE(bottom - top + 1, 20) << "highlight rows " << top << ".." << bottom;
    EXPECT_GT(top, window->top() + 2) << "the first row touches the window's top edge";

    // The label's ink (neither background nor tint) between the symbol and the row's end, in
    // and around the highlight's band.
    int labelTop = -1, labelBottom = -1;
    for (int y = top - 4; y <= bottom + 4; ++y)
        for (int ix = window->left() + 32; ix < window->left() + 110; ++ix) {
            const QRgb p = screen.pixel(ix, y);
            if (distance(p, background) > 120 && distance(p, tint) > 120) {
                if (labelTop < 0) labelTop = y;
                labelBottom = y;
                break;
            }
        }
    ASSERT_GE(labelTop, 0) << "no label in the highlight; see " << shot.toStdString();
    EXPECT_GE(labelTop, top) << "the label pokes out above its highlight";
    EXPECT_LE(labelBottom, bottom) << "the label pokes out below its highlight";
    const double labelMiddle = (labelTop + labelBottom) / 2.0;
    const double rowMiddle = (top + bottom) / 2.0;
    EXPECT_LE(std::abs(labelMiddle - rowMiddle), 3.0)
        << "label " << labelTop << ".." << labelBottom << ", highlight " << top << ".." << bottom
        << "; see " << shot.toStdString();
}
