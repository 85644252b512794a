// --render-menu on the real program with a private home: a 680-pixel-wide PNG of the panel,
// a darker one with --dark, and a write that fails said as a failure.

#include "support/PrivateProgram.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

namespace {

struct Outcome {
    int code = -1;
    QByteArray out;
};

Outcome render(const QString& home, const QStringList& args) {
    QProcessEnvironment env = privateProgramEnvironment(home);
    env.insert("RENDER_WAIT", "0.5");
    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(home);
    program.start(TOLVENOR_BINARY, args);
    if (!program.waitForFinished(60000)) return {};
    return {program.exitCode(), program.readAllStandardOutput()};
}

// The lightness of the panel's background near its bottom left corner.
int background(const QImage& image) {
    return qGray(image.pixel(4, image.height() - 4));
}

} // namespace

TEST(MenuRender, WritesTheLightAndDarkPanelAtTwiceItsSize) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());

    const Outcome light = render(home.path(), {"--render-menu", "out.png"});
    EXPECT_EQ(light.code, 0);
    EXPECT_EQ(light.out, "wrote out.png\n");
    const QImage lightImage(home.path() + "/out.png");
    ASSERT_FALSE(lightImage.isNull());
    EXPECT_EQ(lightImage.width(), 680);

    const Outcome dark = render(home.path(), {"--render-menu", "dark.png", "--dark"});
    EXPECT_EQ(dark.code, 0);
    const QImage darkImage(home.path() + "/dark.png");
    ASSERT_FALSE(darkImage.isNull());
    EXPECT_EQ(darkImage.width(), 680);
    EXPECT_EQ(darkImage.height(), lightImage.height());
    EXPECT_LT(background(darkImage), 100);
    EXPECT_GT(background(lightImage), 200);

    // The switch last: "menu.png" in the working folder.
    const Outcome plain = render(home.path(), {"--render-menu"});
    EXPECT_EQ(plain.out, "wrote menu.png\n");
    EXPECT_FALSE(QImage(home.path() + "/menu.png").isNull());
    // "--dark" right after the switch is the scheme, not a path.
    const Outcome darkPlain = render(home.path(), {"--render-menu", "--dark"});
    EXPECT_EQ(darkPlain.out, "wrote menu.png\n");
    EXPECT_LT(background(QImage(home.path() + "/menu.png")), 100);
    EXPECT_FALSE(QFile::exists(home.path() + "/--dark"));

    // A folder that is not there: the failure is said and the status is 1.
    const Outcome failed = render(home.path(), {"--render-menu", "missing/out.png"});
    EXPECT_EQ(failed.code, 1);
    EXPECT_TRUE(failed.out.startsWith("render-menu: cannot write missing/out.png"))
        << failed.out.toStdString();
}
