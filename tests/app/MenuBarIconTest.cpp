/*
 * Tests the menu bar icon code: its built-in self test, and how glyph alpha, the needsYou dot and
 * the broken cross change with state at scale 4. It also tests the --render-menubar switch, which
 * writes four PNG strips or reports the files it failed to write. Standard output is captured
 * around each call so that its PASS, "wrote" and "failed" lines can be matched.
 */
#include "app/MenuBarIcon.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

using MenuBarIcon::State;

TEST(MenuBarIcon, SelfTestPasses) {
    testing::internal::CaptureStdout();
    EXPECT_TRUE(MenuBarIcon::selfTest());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("FAIL"), std::string::npos);
    EXPECT_NE(out.find("PASS menu bar icon: broken beats everything\n"), std::string::npos);
}

TEST(MenuBarIcon, GlyphAlphaAndMarksFollowTheState) {
    // Scans every pixel of the inclusive rectangle and keeps the highest alpha, so a single opaque
    // pixel is enough to pass a "full alpha" check.
    auto maxAlpha = [](const QImage& img, QRect area) {
        int best = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                best = std::max(best, qAlpha(img.pixel(x, y)));
        return best;
    };
    // At scale 4 the image is 72 by 72. The dot region covers x and y 3..20 at the top left, and
    // the cross region covers 52..65 at the bottom right.
    const QRect all(0, 0, 72, 72), dot(3, 3, 18, 18), cross(52, 52, 14, 14);
    const QImage quiet = MenuBarIcon::image(State::quiet, 4);
    const QImage working = MenuBarIcon::image(State::working, 4);
    const QImage waiting = MenuBarIcon::image(State::needsYou, 4);
    const QImage broken = MenuBarIcon::image(State::broken, 4);
    ASSERT_EQ(quiet.size(), QSize(72, 72));
    EXPECT_LE(maxAlpha(quiet, all), 200); // half alpha; only where two strokes overlap is it more
    EXPECT_GE(maxAlpha(working, all), 250);
    EXPECT_GE(maxAlpha(waiting, dot), 250);  // the dot is at full alpha
    EXPECT_LE(maxAlpha(working, dot), 10);   // and only there for needsYou
    EXPECT_GE(maxAlpha(broken, cross), 250); // the cross at full alpha, the tube dimmed
    EXPECT_LE(maxAlpha(quiet, cross), 10);
}

TEST(MenuBarIcon, RenderWritesFourStrips) {
    QTemporaryDir dir;
    testing::internal::CaptureStdout();
    // The argument list includes the program name, just like argv. A result of 0 means all four
    // strips were written.
    auto code = MenuBarIcon::renderIfRequested({"tolvenor", "--render-menubar", dir.path()});
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(code, 0);
    const QString names[] = {"light@1x", "dark@1x", "light@2x", "dark@2x"};
    for (const QString& n : names) {
        const QString path = dir.path() + "/menubar-" + n + ".png";
        QImage img(path);
        ASSERT_FALSE(img.isNull()) << path.toStdString();
        // The 1x strips are 96 by 24, and the 2x strips are double that in each direction, 192 by
        // 48.
        EXPECT_EQ(img.size(), n.endsWith("2x") ? QSize(192, 48) : QSize(96, 24));
        EXPECT_NE(out.find(("wrote " + path).toStdString()), std::string::npos);
    }
    // Arguments without the render switch give a false result, so nothing is rendered.
    EXPECT_FALSE(MenuBarIcon::renderIfRequested({"tolvenor", "--selftest"}));
}

TEST(MenuBarIcon, RenderReportsFilesItCouldNotWrite) {
    QTemporaryDir dir;
    // A plain file sits where the output folder should be, so every write under it fails. The call
    // should return 1, print no "wrote" line, and print a "failed" line naming the first strip,
    // light@1x.
    const QString blocker = dir.path() + "/not-a-folder";
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    testing::internal::CaptureStdout();
    auto code = MenuBarIcon::renderIfRequested({"tolvenor", "--render-menubar", blocker});
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 1);
    EXPECT_EQ(out.find("wrote "), std::string::npos);
    EXPECT_NE(out.find("failed " + blocker.toStdString() + "/menubar-light@1x.png"),
              std::string::npos);
}
