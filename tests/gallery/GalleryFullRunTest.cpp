// The whole gallery rendered by the real program into a temporary folder, in a private home:
// every state of the list written light and dark, each manifest line pointing at its two
// pictures, and nothing else in the folder.

#include "gallery/StateGallery.h"
#include "support/LocalWidgetPush.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

// The built program runs as a child with HOME, the XDG folders and both D-Bus addresses pointed
// into a temporary folder, so the run reads and writes nothing of the person's own.
TEST(GalleryFullRun, RendersEveryStateLightAndDarkWithItsManifest) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // XDG_RUNTIME_DIR is set to this folder below, so the folder has to exist before the child
    // starts.
    QDir().mkpath(home.path() + "/run");
    keepWidgetPushesLocal(home.path());
    // systemEnvironment() is taken after keepWidgetPushesLocal, so anything that call puts into
    // this process's environment passes on to the child.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.path() + "/.config");
    env.insert("XDG_CACHE_HOME", home.path() + "/.cache");
    env.insert("XDG_DATA_HOME", home.path() + "/.local/share");
    env.insert("XDG_RUNTIME_DIR", home.path() + "/run");
    // Both buses point at a socket path in the temporary folder that nothing creates, so the child
    // cannot reach a real bus.
    const QString noBus = "unix:path=" + home.path() + "/no-bus";
    env.insert("DBUS_SESSION_BUS_ADDRESS", noBus);
    env.insert("DBUS_SYSTEM_BUS_ADDRESS", noBus);
    env.insert("QT_QPA_PLATFORM", "offscreen");

    const QString folder = home.path() + "/gallery";
    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(home.path());
    program.start(TOLVENOR_BINARY, {"--render-panel", "--all", folder});
    // Five minutes are allowed for the whole gallery. A timeout fails here, before any output is
    // read.
    ASSERT_TRUE(program.waitForFinished(300000));
    const QStringList out =
        QString::fromUtf8(program.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    const QString err = QString::fromUtf8(program.readAllStandardError());
    ASSERT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << out.filter("FAIL").join("\n").toStdString() << "\n"
                                     << err.toStdString();

    // One manifest line per state of the list, in its order, each naming its two pictures.
    QFile manifestFile(folder + "/manifest.json");
    ASSERT_TRUE(manifestFile.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(manifestFile.readAll()).split(u'\n');
    const auto& states = StateGallery::states();
    // The manifest has one entry per line: "[", one line per state, "]", and the empty string
    // after the final newline, hence three more lines than states.
    ASSERT_EQ(lines.size(), qsizetype(states.size()) + 3); // "[", the entries, "]", ""
    EXPECT_EQ(lines.first(), "[");
    EXPECT_EQ(lines.at(lines.size() - 2), "]");
    QSet<QString> listed;
    QSet<QString> groups;
    for (size_t i = 0; i < states.size(); ++i) {
        QString line = lines.at(qsizetype(i) + 1).trimmed();
        // Every entry but the last ends in a comma, which is cut so the line parses on its own as
        // a JSON object.
        if (line.endsWith(u',')) line.chop(1);
        const QJsonObject entry = QJsonDocument::fromJson(line.toUtf8()).object();
        const QString group = states[i].group;
        const QString id = states[i].state;
        EXPECT_EQ(entry["group"].toString(), group) << line.toStdString();
        EXPECT_EQ(entry["state"].toString(), id) << line.toStdString();
        EXPECT_EQ(entry["light"].toString(), group + "/" + id + ".png");
        EXPECT_EQ(entry["dark"].toString(), group + "/" + id + "-dark.png");
        for (const char* key : {"light", "dark"}) {
            const QString picture = entry[key].toString();
            listed << picture;
            EXPECT_FALSE(QImage(folder + "/" + picture, "PNG").isNull()) << picture.toStdString();
        }
        groups << group;
    }

    // Twice as many pictures as manifest lines, and no others.
    QSet<QString> written;
    // All PNGs under the folder are collected as paths relative to it, so they match the
    // manifest's light and dark values exactly. Any stray picture makes the two sets differ.
    QDirIterator it(folder, {"*.png"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        written << QDir(folder).relativeFilePath(it.next());
    EXPECT_EQ(written.size(), 2 * qsizetype(states.size()));
    EXPECT_EQ(written, listed);
    EXPECT_EQ(groups, QSet<QString>({"panel", "permissions", "onboarding", "settings", "window"}));

    // Each state prints one rendered line, and the summary line comes last.
    EXPECT_EQ(out.filter(QRegularExpression("^rendered ")).size(), qsizetype(states.size()));
    ASSERT_FALSE(out.isEmpty());
    EXPECT_EQ(out.last(), QStringLiteral("wrote %1 states to %2").arg(states.size()).arg(folder));
}
