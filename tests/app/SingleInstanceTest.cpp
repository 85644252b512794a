// One copy per person: the first claim wins, a later one reaches the first and asks it to show
// itself, on the session bus or, without one, through the lock file's socket; a copy in another
// session of the same person (another bus, another runtime folder or none) ends without asking,
// while the copy of another computer sharing the home runs.

#include "app/SingleInstance.h"
#include "platform/MachineIdentity.h"
#include "support/ChildProcess.h"
#include "support/PrivateBus.h"
#include "support/PrivateProgram.h"
#include "support/WaitUntil.h"

#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void claimTwice(const SingleInstance::Place& place, bool expectBus) {
    int shown = 0;
    {
        SingleInstance first(place);
        ASSERT_EQ(first.claim(), SingleInstance::Claim::first);
        EXPECT_EQ(first.onBus(), expectBus);
        QObject::connect(&first, &SingleInstance::showRequested, [&] { ++shown; });

        SingleInstance second(place);
        EXPECT_EQ(second.claim(), SingleInstance::Claim::another);
        EXPECT_TRUE(waitUntil([&] { return shown == 1; }));
    }
    // Once the first has gone, the place is free again (a crashed copy's leftovers included).
    SingleInstance later(place);
    EXPECT_EQ(later.claim(), SingleInstance::Claim::first);
}

// The real program in a private home, on the session bus at `busAddress`, with the
// environment changed as `adjust` says.
struct Program {
    Program(const QString& home, const QString& busAddress,
            const std::function<void(QProcessEnvironment&)>& adjust = {}) {
        QProcessEnvironment env = privateProgramEnvironment(home);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        if (adjust) adjust(env);
        process.setProcessEnvironment(env);
        process.start(TOLVENOR_BINARY, {});
    }
    ~Program() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
    bool runs() {
        if (!process.waitForStarted(10000)) return false;
        for (int i = 0; i < 1200 && process.state() == QProcess::Running; ++i) {
            // The handler for SIGTERM is set once the program has claimed its place and
            // built its model.
            if (catchesSignal(process.processId(), SIGTERM)) return true;
            QThread::msleep(25);
        }
        return false;
    }
    QProcess process;
};

const QString kMachine = QStringLiteral("0a1b2c3d");

SingleInstance::Place placeIn(const QString& runtime, const QTemporaryDir& config,
                              const QString& busAddress, const QString& machine = kMachine) {
    return {QStringLiteral("app.tolvenor.test"), busAddress, runtime,
            config.path() + QStringLiteral("/Tolvenor"), machine};
}
SingleInstance::Place placeIn(const QTemporaryDir& runtime, const QTemporaryDir& config,
                              const QString& busAddress) {
    return placeIn(runtime.path(), config, busAddress);
}

QString configLock(const QTemporaryDir& config) {
    return config.path() + "/Tolvenor/tolvenor-" + kMachine + ".lock";
}

} // namespace

TEST(SingleInstance, WithoutABusTheLockFileDecides) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    PrivateBus nowhere(/*startNow=*/false);
    QTemporaryDir config;
    claimTwice(placeIn(runtime, config, nowhere.address()), false);
}

TEST(SingleInstance, OnTheSessionBusTheNameDecides) {
    PrivateBus session;
    if (!session.running())
        GTEST_SKIP() << "no private D-Bus daemon: " << session.error().toStdString();
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    QTemporaryDir config;
    claimTwice(placeIn(runtime, config, session.address()), true);
}

TEST(SingleInstance, TwoSessionsOfOnePersonShareTheRuntimeLock) {
    PrivateBus one, two;
    if (!one.running() || !two.running())
        GTEST_SKIP() << "no private D-Bus daemon: " << one.error().toStdString();
    QTemporaryDir runtime, config;
    int shown = 0;
    {
        SingleInstance first(placeIn(runtime, config, one.address()));
        ASSERT_EQ(first.claim(), SingleInstance::Claim::first);
        EXPECT_TRUE(first.onBus());
        EXPECT_EQ(first.lockPaths(),
                  (QStringList{runtime.path() + "/tolvenor.lock", configLock(config)}));
        QObject::connect(&first, &SingleInstance::showRequested, [&] { ++shown; });

        // The other session's bus name is free, the lock is not: that copy ends, unasked.
        testing::internal::CaptureStderr();
        SingleInstance second(placeIn(runtime, config, two.address()));
        EXPECT_EQ(second.claim(), SingleInstance::Claim::elsewhere);
        EXPECT_FALSE(second.onBus());
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("Tolvenor already runs in another session of yours; this copy ends.\n"),
                  std::string::npos)
            << said;
        QCoreApplication::processEvents();
        EXPECT_EQ(shown, 0);
    }
    SingleInstance later(placeIn(runtime, config, two.address()));
    EXPECT_EQ(later.claim(), SingleInstance::Claim::first);
}

// At either lock file's path, a link (to the person's file, or dangling) or a FIFO gives way to
// a plain file, never followed; a folder is the person's: it stays, is said once, and the other
// lock decides alone.
TEST(SingleInstance, ALockPathThatIsNoPlainFileIsMadeOneUnlessAFolder) {
    PrivateBus nowhere(/*startNow=*/false);
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath("target");
    QFile(target).open(QIODevice::WriteOnly);
    using Make = std::function<bool(const QByteArray&)>;
    const std::vector<std::pair<const char*, Make>> kinds{
        {"link",
         [&](const QByteArray& p) {
             return ::symlink(QFile::encodeName(target).constData(), p.constData()) == 0;
         }},
        {"dangling link",
         [&](const QByteArray& p) { return ::symlink("/nonexistent/x", p.constData()) == 0; }},
        {"folder", [](const QByteArray& p) { return ::mkdir(p.constData(), 0700) == 0; }},
        {"fifo", [](const QByteArray& p) { return ::mkfifo(p.constData(), 0600) == 0; }},
    };
    for (const bool inConfig : {false, true}) {
        for (const auto& [kind, make] : kinds) {
            SCOPED_TRACE(std::string(kind) + (inConfig ? " in the config folder" : " at runtime"));
            QTemporaryDir runtime, config;
            QDir().mkpath(config.filePath("Tolvenor"));
            const QString runtimeLock = runtime.filePath("tolvenor.lock");
            const QString path = inConfig ? configLock(config) : runtimeLock;
            ASSERT_TRUE(make(QFile::encodeName(path)));
            const bool folder = QFileInfo(path).isDir();
            const SingleInstance::Place place = placeIn(runtime, config, nowhere.address());

            testing::internal::CaptureStderr();
            SingleInstance first(place);
            ASSERT_EQ(first.claim(), SingleInstance::Claim::first);
            const QString said = QString::fromStdString(testing::internal::GetCapturedStderr());
            EXPECT_EQ(said.count("as a folder is in its place"), folder ? 1 : 0)
                << said.toStdString();
            if (folder) {
                EXPECT_TRUE(said.contains(path)) << said.toStdString();
                EXPECT_EQ(first.lockPaths(),
                          QStringList{inConfig ? runtimeLock : configLock(config)});
            } else {
                EXPECT_EQ(first.lockPaths(), (QStringList{runtimeLock, configLock(config)}));
                struct stat st {};
                ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
                EXPECT_TRUE(S_ISREG(st.st_mode));
            }
            SingleInstance second(place);
            EXPECT_EQ(second.claim(), SingleInstance::Claim::another);
        }
    }
    // The link's target was never written to.
    EXPECT_EQ(QFileInfo(target).size(), 0);
    EXPECT_TRUE(QFileInfo(target).isFile());
}

TEST(SingleInstance, NoLockAnywhereStartsAndSaysSoOnce) {
    PrivateBus nowhere(/*startNow=*/false);
    QTemporaryDir runtime, config;
    ASSERT_TRUE(QDir().mkpath(runtime.filePath("tolvenor.lock")));
    // The configuration folder's place is taken by a file.
    QFile(config.filePath("Tolvenor")).open(QIODevice::WriteOnly);
    testing::internal::CaptureStderr();
    SingleInstance only(placeIn(runtime, config, nowhere.address()));
    EXPECT_EQ(only.claim(), SingleInstance::Claim::first);
    const QString said = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_EQ(said.count("Tolvenor could not take its lock file"), 1) << said.toStdString();
    EXPECT_TRUE(only.lockPaths().isEmpty());
}

TEST(SingleInstance, OneCopyWhateverTheRuntimeFolder) {
    // An ssh login has another runtime folder, or none; with or without a bus of its own, the
    // configuration folder's lock finds the copy that runs.
    PrivateBus one, two;
    const bool buses = one.running() && two.running();
    PrivateBus nowhere(/*startNow=*/false);
    struct Case {
        const char* what;
        bool otherRuntime;
        bool onBuses;
    };
    for (const Case& c :
         {Case{"another runtime folder", true, false}, Case{"no runtime folder", false, false},
          Case{"another runtime folder and bus", true, true},
          Case{"no runtime folder, another bus", false, true}}) {
        SCOPED_TRACE(c.what);
        if (c.onBuses && !buses) continue;
        QTemporaryDir runtime, otherRuntime, config;
        const QString firstBus = c.onBuses ? one.address() : nowhere.address();
        const QString secondBus = c.onBuses ? two.address() : nowhere.address();
        const QString secondRuntime = c.otherRuntime ? otherRuntime.path() : QString();
        int shown = 0;
        {
            SingleInstance first(placeIn(runtime.path(), config, firstBus));
            ASSERT_EQ(first.claim(), SingleInstance::Claim::first);
            QObject::connect(&first, &SingleInstance::showRequested, [&] { ++shown; });

            testing::internal::CaptureStderr();
            SingleInstance second(placeIn(secondRuntime, config, secondBus));
            EXPECT_EQ(second.claim(), SingleInstance::Claim::elsewhere);
            const std::string said = testing::internal::GetCapturedStderr();
            EXPECT_NE(said.find("Tolvenor already runs in another session of yours"),
                      std::string::npos)
                << said;
            // It let go of what it took on its way: its own runtime lock and bus name.
            EXPECT_TRUE(second.lockPaths().isEmpty());
            EXPECT_FALSE(second.onBus());
            QCoreApplication::processEvents();
            EXPECT_EQ(shown, 0);
        }
        SingleInstance later(placeIn(secondRuntime, config, secondBus));
        EXPECT_EQ(later.claim(), SingleInstance::Claim::first);
        EXPECT_TRUE(later.lockPaths().contains(configLock(config)));
    }
}

TEST(SingleInstance, EachComputerSharingTheHomeRunsItsOwnCopy) {
    // A network home: the configuration folder is shared, the runtime folders and the
    // computers' identities are not.
    PrivateBus nowhere(/*startNow=*/false);
    QTemporaryDir runtimeHere, runtimeThere, config;
    SingleInstance here(placeIn(runtimeHere.path(), config, nowhere.address(), "11111111"));
    ASSERT_EQ(here.claim(), SingleInstance::Claim::first);
    SingleInstance there(placeIn(runtimeThere.path(), config, nowhere.address(), "22222222"));
    EXPECT_EQ(there.claim(), SingleInstance::Claim::first);
    EXPECT_NE(here.lockPaths().last(), there.lockPaths().last());
    // An identity that would lead out of the folder names no path.
    EXPECT_EQ(SingleInstance::configLockName("../x/y"), "tolvenor-xy.lock");
    EXPECT_EQ(SingleInstance::configLockName(""), "tolvenor.lock");
}

TEST(SingleInstance, TheRealProgramRunsOncePerPersonAcrossSessions) {
    PrivateBus one, two;
    if (!one.running() || !two.running())
        GTEST_SKIP() << "no private D-Bus daemon: " << one.error().toStdString();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    Program first(home.path(), one.address());
    ASSERT_TRUE(first.runs());

    Program second(home.path(), two.address());
    ASSERT_TRUE(second.process.waitForFinished(30000));
    EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(second.process.readAllStandardError())
                    .contains("Tolvenor already runs in another session of yours"));
    EXPECT_EQ(first.process.state(), QProcess::Running);

    // Killed, the first leaves its lock file behind, but no lock: the next one starts.
    first.process.kill();
    ASSERT_TRUE(first.process.waitForFinished(10000));
    ASSERT_TRUE(QFile::exists(home.path() + "/run/tolvenor.lock"));
    Program next(home.path(), two.address());
    EXPECT_TRUE(next.runs());
}

TEST(SingleInstance, TheRealProgramWithoutABusAndALinkedLockPathRunsOnce) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString noBus = "unix:path=" + home.path() + "/no-bus";
    QDir().mkpath(home.path() + "/run");
    QFile(home.path() + "/target").open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(home.path() + "/target", home.path() + "/run/tolvenor.lock"));
    Program first(home.path(), noBus);
    ASSERT_TRUE(first.runs());
    Program second(home.path(), noBus);
    ASSERT_TRUE(second.process.waitForFinished(30000));
    EXPECT_EQ(second.process.exitCode(), 0);
    EXPECT_EQ(first.process.state(), QProcess::Running);
    EXPECT_TRUE(QFile::exists(home.path() + "/.config/Tolvenor/" +
                              SingleInstance::configLockName(MachineIdentity::stable(
                                  MachineIdentity::systemIdFiles(),
                                  home.path() + "/.local/share/Tolvenor", ::getuid()))));
}

// Whatever is at the configuration folder's lock path, the copy started without a runtime
// folder of its own ends, or, where a folder of the person's takes that place, says so.
TEST(SingleInstance, TheRealProgramRunsOnceWithAnotherRuntimeFolderOrNone) {
    using Make = std::function<bool(const QString& home, const QByteArray& path)>;
    const std::vector<std::pair<const char*, Make>> kinds{
        {"nothing", [](const QString&, const QByteArray&) { return true; }},
        {"fifo",
         [](const QString&, const QByteArray& p) { return ::mkfifo(p.constData(), 0600) == 0; }},
        {"link",
         [](const QString& home, const QByteArray& p) {
             QFile(home + "/target").open(QIODevice::WriteOnly);
             return ::symlink(QFile::encodeName(home + "/target").constData(), p.constData()) == 0;
         }},
        {"folder",
         [](const QString&, const QByteArray& p) { return ::mkdir(p.constData(), 0700) == 0; }},
    };
    for (const auto& [kind, make] : kinds) {
        SCOPED_TRACE(kind);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        const QString lock = home.path() + "/.config/Tolvenor/" +
                             SingleInstance::configLockName(MachineIdentity::stable(
                                 MachineIdentity::systemIdFiles(),
                                 home.path() + "/.local/share/Tolvenor", ::getuid()));
        QDir().mkpath(QFileInfo(lock).absolutePath());
        ASSERT_TRUE(make(home.path(), QFile::encodeName(lock)));
        const bool folder = QFileInfo(lock).isDir();

        const QString noBus = "unix:path=" + home.path() + "/no-bus";
        Program first(home.path(), noBus);
        ASSERT_TRUE(first.runs());
        // As from an ssh login without a session of its own: no runtime folder, so the program
        // would make one in the temporary folder (kept private to this test).
        QDir().mkpath(home.path() + "/tmp");
        Program second(home.path(), noBus, [&](QProcessEnvironment& env) {
            env.remove("XDG_RUNTIME_DIR");
            env.insert("TMPDIR", home.path() + "/tmp");
        });
        if (folder) {
            // No lock both can see: each runs, and says why it cannot tell.
            EXPECT_TRUE(second.runs());
            for (Program* p : {&first, &second}) {
                p->process.kill();
                p->process.waitForFinished(10000);
                EXPECT_TRUE(QString::fromUtf8(p->process.readAllStandardError())
                                .contains(lock + " as its lock file, as a folder is in its place"));
            }
            EXPECT_TRUE(QFileInfo(lock).isDir());
            continue;
        }
        ASSERT_TRUE(second.process.waitForFinished(30000));
        EXPECT_EQ(second.process.exitCode(), 0);
        EXPECT_TRUE(QString::fromUtf8(second.process.readAllStandardError())
                        .contains("Tolvenor already runs in another session of yours"));
        EXPECT_EQ(first.process.state(), QProcess::Running);
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(lock).constData(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(QFileInfo(home.path() + "/target").size(), 0);
    }
}
