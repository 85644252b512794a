// The real program's --render-panel switch: a full run leaves the person's defaults file as it
// was, the run is off screen whatever display is set, and an installed copy refuses to run.

#include "gallery/PanelRenderer.h"
#include "support/LocalWidgetPush.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Points HOME, the XDG folders and both D-Bus addresses into the temporary home and drops
// WAYLAND_DISPLAY, so the child's display is the one each test sets through QT_QPA_PLATFORM.
QProcessEnvironment privateEnvironment(const QString& home) {
    keepWidgetPushesLocal(home);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_CACHE_HOME", home + "/.cache");
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert("XDG_RUNTIME_DIR", home + "/run");
    const QString noBus = "unix:path=" + home + "/no-bus";
    env.insert("DBUS_SESSION_BUS_ADDRESS", noBus);
    env.insert("DBUS_SYSTEM_BUS_ADDRESS", noBus);
    env.remove("WAYLAND_DISPLAY");
    return env;
}

// A status of -1 marks a run that timed out or crashed, so it never equals the program's own 0 or
// 1.
struct Finished {
    int status = -1;
    QStringList out;
    QByteArray err;
};

Finished runProgram(const QString& program, const QStringList& arguments,
                    const QProcessEnvironment& env, const QString& folder) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(folder);
    p.start(program, arguments);
    Finished f;
    // On the two-minute timeout, the result keeps status -1 and no output.
    if (!p.waitForFinished(120000)) return f;
    f.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    f.out = out.split(u'\n', Qt::SkipEmptyParts);
    f.err = p.readAllStandardError();
    return f;
}

// A file that cannot be opened reads as <missing>, which matches none of the expected contents.
QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

// A defaults file with known bytes is written under the private config folder. The run must leave
// it byte for byte as written, whether or not every state renders.
TEST(GalleryProgram, AFullRunLeavesThePersonsDefaultsByteForByte) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QDir().mkpath(home.path() + "/run");
    const QString defaults = home.path() + "/.config/Tolvenor/app.tolvenor.mac.json";
    QDir().mkpath(QFileInfo(defaults).absolutePath());
    const QByteArray person = "{\n    \"lidOverride\": {\"bool\": true},\n"
                              "    \"watchEnabled\": {\"bool\": false}\n}\n";
    {
        QFile f(defaults);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(person);
    }
    QProcessEnvironment env = privateEnvironment(home.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    const Finished run =
        runProgram(TOLVENOR_BINARY, {"--render-panel", "--all", "pictures"}, env, home.path());

    // Rendered or not (a state whose view is missing fails), the file is as it was.
    EXPECT_EQ(contents(defaults), person);
    ASSERT_FALSE(run.out.isEmpty()) << run.err.toStdString();
    const qsizetype rendered = run.out.filter(QRegularExpression("^rendered ")).size();
    const bool anyFailure = !run.out.filter(QRegularExpression("^FAIL ")).isEmpty();
    EXPECT_GE(rendered, 2);
    EXPECT_EQ(run.out.first(),
              anyFailure ? "FAIL render panel/auto-resting.png" : "rendered panel/auto-resting");
    // The relative folder pictures is reported as an absolute path resolved from the working
    // folder, compared here in canonical form.
    EXPECT_EQ(run.out.last(), QStringLiteral("wrote %1 states to %2/pictures")
                                  .arg(rendered)
                                  .arg(QDir(home.path()).canonicalPath()));
    EXPECT_EQ(run.status, anyFailure ? 1 : 0);
    const QByteArray manifest = contents(home.path() + "/pictures/manifest.json");
    // Each manifest entry starts a new line indented by two spaces, so counting that sequence
    // counts the entries, which must equal the rendered lines.
    EXPECT_EQ(manifest.count("\n  {"), rendered);
}

TEST(GalleryProgram, RendersOffScreenWhateverDisplayIsSet) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QDir().mkpath(home.path() + "/run");
    QProcessEnvironment env = privateEnvironment(home.path());
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", ":97");
    const Finished run = runProgram(TOLVENOR_BINARY, {"--render-panel"}, env, home.path());
    // Either the picture or the run's own failure line; never a display error.
    if (run.status == 0) {
        EXPECT_EQ(run.out, QStringList{"wrote panel@2x.png"});
        EXPECT_TRUE(QFile::exists(home.path() + "/panel@2x.png"));
    } else {
        EXPECT_EQ(run.status, 1);
        // endsWith leaves room for other text on standard error before the failure line.
        EXPECT_TRUE(run.err.endsWith("render failed\n")) << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(home.path() + "/panel@2x.png"));
    }
}

// Installs the build into a temporary prefix with cmake --install, then runs the installed copy
// with each argument form, including one led by -reverse. Every form must exit 1 with only the
// refusal message, leave the working folder empty and create no config folder.
TEST(GalleryProgram, AnInstalledCopyRefusesAndWritesNothing) {
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    QProcess install;
    install.start(TOLVENOR_CMAKE, {"--install", TOLVENOR_BUILD_DIR, "--prefix", prefix.path()});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
    const QString installed = prefix.path() + "/bin/tolvenor";
    ASSERT_TRUE(QFile::exists(installed));

    QTemporaryDir home;
    QTemporaryDir work;
    ASSERT_TRUE(home.isValid() && work.isValid());
    QProcessEnvironment env = privateEnvironment(home.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Hidden entries are included, so a dot file left in the working folder is also caught.
    const QDir::Filters everything = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden;
    for (const QStringList& arguments :
         {QStringList{"--render-panel"}, QStringList{"--render-panel", "--all", "pictures"},
          QStringList{"-reverse", "--render-panel", "--all"}}) {
        const Finished run = runProgram(installed, arguments, env, work.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, QByteArray(PanelRenderer::refusal) + "\n");
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_TRUE(QDir(work.path()).entryList(everything).isEmpty())
            << QDir(work.path()).entryList(everything).join(", ").toStdString();
        EXPECT_FALSE(QFile::exists(home.path() + "/.config/Tolvenor"));
    }
}
