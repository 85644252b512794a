#include "machine/AppIcons.h"
#include "support/ToolRoads.h"

#include "platform/fake/FakeCommandRunner.h"
#include "platform/fake/FakeDesktopApps.h"
#include "platform/fake/FakeProcessTable.h"
#include "platform/ProcessTable.h"
#include "support/ChildProcess.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <csignal>
#include <gtest/gtest.h>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <sys/stat.h>
#include <unistd.h>

using AppIcons::Ref;

namespace {

QString copyProgram(const QString& from, const QString& to) {
    QDir().mkpath(QFileInfo(to).absolutePath());
    QFile::copy(QFileInfo(from).canonicalFilePath(), to);
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return to;
}

QByteArray pngOf(int side, QColor color) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

// A process table and an app list of the test's own making.
class FakeIdentityFixture : public ::testing::Test {
protected:
    void SetUp() override {
        AppIcons::forgetAll();
        platform::ProcessTable::install(&table);
        platform::DesktopApps::install(&apps);
        platform::CommandRunner::install(&runner);
        apps.putApp("/usr/bin/term", {"org.example.Term", "Term", true});
        put(100, "/usr/bin/term", 1);
        put(200, "/usr/bin/bash", 100);
    }
    void TearDown() override {
        platform::ProcessTable::install(nullptr);
        platform::DesktopApps::install(nullptr);
        platform::CommandRunner::install(nullptr);
        AppIcons::forgetAll();
    }

    void put(int32_t pid, const std::optional<QString>& path, int32_t parent,
             const std::optional<QString>& cwd = std::nullopt) {
        platform::FakeProcessTable::Process p;
        p.identity.ppid = parent;
        p.path = path;
        p.cwd = cwd;
        table.put(pid, p);
    }

    TempHome home;
    platform::FakeProcessTable table;
    platform::FakeDesktopApps apps;
    platform::FakeCommandRunner runner;
    ToolRoads roads;
};

} // namespace

TEST_F(FakeIdentityFixture, BundlesAppsAndLaunchers) {
    platform::AppBundle outer;
    outer.identifier = "com.example.Outer";
    outer.info = {{"CFBundleIconFile", "AppIcon"}, {"CFBundleName", "Outer"}};
    outer.localizedInfo = {{"CFBundleDisplayName", "Outer Localized"}};
    apps.putBundle("/Applications/Outer.app", outer);
    platform::AppBundle iconless;
    iconless.identifier = "com.example.Bare";
    iconless.info = {{"CFBundleName", "Bare"}};
    apps.putBundle("/Applications/Bare.app", iconless);
    platform::AppBundle oddName;
    oddName.identifier = "com.example.Odd";
    oddName.info = {{"CFBundleIconName", "x"}, {"CFBundleDisplayName", 7}, {"CFBundleName", "Odd"}};
    apps.putBundle("/Applications/Odd.app", oddName);
    apps.putApp("/opt/editor/editor", {"editor", "", true});
    apps.putApp("/opt/noicon/app", {"noicon", "No Icon", false});

    struct Case {
        QString path;
        std::optional<Ref> expected;
    };
    const Case cases[] = {
        // A bundle inside an app resolves to the outer app.
        {"/Applications/Outer.app/Contents/Frameworks/Inner.app/Contents/MacOS/Inner",
         Ref{"com.example.Outer", false, "Outer Localized"}},
        // A bundle without an icon is passed over: the app that started it decides.
        {"/Applications/Bare.app/Contents/MacOS/Bare", Ref{"org.example.Term", true, {}}},
        // The first name that exists is not text: no name.
        {"/Applications/Odd.app/Contents/MacOS/Odd", Ref{"com.example.Odd", false, {}}},
        // An installed app's own program, an app without a name, one without an icon.
        {"/usr/bin/term", Ref{"org.example.Term", false, "Term"}},
        {"/opt/editor/editor", Ref{"editor", false, {}}},
        {"/opt/noicon/app", Ref{"org.example.Term", true, {}}},
        // A command-line tool started from the terminal, and a service it is responsible for.
        {"/usr/bin/node", Ref{"org.example.Term", true, {}}},
        {"/System/Library/Frameworks/WebKit.framework/XPCServices/"
         "com.apple.WebKit.WebContent.xpc/Contents/MacOS/com.apple.WebKit.WebContent",
         Ref{"org.example.Term", false, "Term"}},
    };
    int32_t pid = 1000;
    for (const Case& c : cases) {
        put(++pid, c.path, 200);
        EXPECT_EQ(AppIcons::ref(c.path, {pid}), c.expected) << c.path.toStdString();
    }

    // Nothing started it from an app.
    put(2000, "/usr/bin/node", 1);
    EXPECT_FALSE(AppIcons::ref("orphan", {2000}));
    // A pid that is gone.
    EXPECT_FALSE(AppIcons::ref("gone", {999999}));
    EXPECT_FALSE(AppIcons::ref("none", {}));
}

// Counts what is read of the table outside a pass.
class CountingTable : public platform::FakeProcessTable {
public:
    std::optional<platform::ProcessIdentity> identity(int32_t pid) override {
        ++reads;
        return FakeProcessTable::identity(pid);
    }
    std::optional<QString> executablePath(int32_t pid) override {
        ++reads;
        return FakeProcessTable::executablePath(pid);
    }
    int reads = 0;
};

TEST_F(FakeIdentityFixture, TheNewestPassAnswersForTheProcessesItHolds) {
    // The snapshot asks on the UI thread: for the processes the sampler's pass holds, the pass
    // answers and nothing of the system is read again (a process younger than the pass is read
    // now, as every other case here is).
    CountingTable counting;
    const struct {
        int32_t pid;
        const char* path;
        int32_t parent;
    } family[] = {
        {100, "/usr/bin/term", 1}, {200, "/usr/bin/bash", 100}, {300, "/usr/bin/node", 200}};
    for (const auto& p : family) {
        platform::FakeProcessTable::Process process;
        process.identity.ppid = p.parent;
        process.path = QString::fromLatin1(p.path);
        counting.put(p.pid, process);
    }
    platform::ProcessTable::install(&counting);
    ASSERT_TRUE(counting.pass(0));
    counting.reads = 0;
    EXPECT_EQ(AppIcons::ref("node", {300}), (Ref{"org.example.Term", true, {}}));
    EXPECT_EQ(AppIcons::ref("term", {100}), (Ref{"org.example.Term", false, "Term"}));
    EXPECT_EQ(counting.reads, 0);
}

TEST_F(FakeIdentityFixture, OnlySixPidsAreTriedAndMissesAreCached) {
    for (int32_t pid = 1; pid <= 6; ++pid)
        put(500 + pid, "/usr/bin/node", 1);
    put(507, "/usr/bin/term", 1);
    const std::vector<int32_t> pids{501, 502, 503, 504, 505, 506, 507};
    EXPECT_FALSE(AppIcons::ref("group", pids));
    // Later the first pid would resolve, but the title keeps its first answer.
    put(501, "/usr/bin/term", 1);
    EXPECT_FALSE(AppIcons::ref("group", pids));
    EXPECT_EQ(AppIcons::ref("other", pids), (Ref{"org.example.Term", false, "Term"}));
    // The first answer that exists wins.
    put(502, "/usr/bin/node", 100);
    EXPECT_EQ(AppIcons::ref("third", {999999, 502, 501}), (Ref{"org.example.Term", true, {}}));
}

TEST_F(FakeIdentityFixture, OriginAndFolder) {
    const QString h = home.path();
    struct Case {
        std::optional<QString> path, cwd;
        std::optional<QString> origin, folder;
    };
    const Case cases[] = {
        {"/usr/local/bin/node", h + "/code/app", "user", "~/code/app"},
        {"/usr/bin/python3", "/", "system", std::nullopt},
        {"/usr/sbin/cupsd", h, "system", std::nullopt},
        {"/usr/lib/x/y", "/srv/www", "user", "/srv/www"},
        {"/opt/Xcode.app/Library/CoreSimulator/Profiles/x", "", "simulator", std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"/bin/sh", h + "x/sibling", "system", h + "x/sibling"},
    };
    int32_t pid = 3000;
    for (const Case& c : cases) {
        put(++pid, c.path, 1, c.cwd);
        EXPECT_EQ(AppIcons::origin(pid), c.origin) << pid;
        EXPECT_EQ(AppIcons::folder(pid), c.folder) << pid;
    }
    EXPECT_FALSE(AppIcons::origin(0));
    EXPECT_FALSE(AppIcons::folder(-1));
}

TEST_F(FakeIdentityFixture, PackagesOfProjects) {
    auto package = [](const QString& folder) {
        AppIcons::forgetAll();
        return AppIcons::identity(0, folder).package;
    };
    // An empty package.json name gives way to the Cargo package; the walk starts deep inside.
    home.write("code/rust/package.json", R"({"name": ""})");
    home.write(
        "code/rust/Cargo.toml",
        "[workspace]\nname = \"ws\"\n\n[package]\nversion = \"1\"\n  name\t= \"core\" # c\n");
    QDir().mkpath(home.file("code/rust/src/bin"));
    EXPECT_EQ(package(home.file("code/rust/src/bin")), "core");

    struct Case {
        const char* file;
        QByteArray text;
        std::optional<QString> package;
    };
    const Case cases[] = {
        {"go.mod", "// c\nmodule corp/tools/v2\n\ngo 1.22\n", "tools"},
        {"go.mod", "module corp/v\n", "corp"},
        {"go.mod", "module v3\n", "v3"},
        {"go.mod", " module indented\n", std::nullopt},
        {"go.mod", "module  \t\n", std::nullopt},
        {"go.mod", "module corp/tools/v2\r\ngo 1.22\r\n", "tools"},
        {"pyproject.toml", "[tool.poetry]\nname = 'poet'\n", "poet"},
        {"pyproject.toml", "[ project ]\nname=\"proj\n", "proj"},
        {"pyproject.toml", "[tool.black]\nname = \"no\"\n", std::nullopt},
        {"pyproject.toml", "[project]\nname = unquoted\nnames = \"no\"\nname = ''\n", std::nullopt},
        {"Cargo.toml", "[package]\r\nname = \"crlf\"\r\n", "crlf"},
        {"package.json", R"({"name": "web"})", "web"},
        {"package.json", R"(["name"])", std::nullopt},
        {"package.json", R"({"name": 5})", std::nullopt},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString folder = home.file(QString("cases/%1/a").arg(++n));
        home.write(QString("cases/%1/%2").arg(n).arg(c.file), c.text);
        QDir().mkpath(folder);
        EXPECT_EQ(package(folder), c.package) << c.file << ": " << c.text.toStdString();
    }

    // Never outside the home folder, nor the home folder itself.
    home.write("package.json", R"({"name": "home"})");
    EXPECT_FALSE(package(home.path()));
    EXPECT_FALSE(package(home.file("cases/nothing-here")));
    EXPECT_FALSE(package(home.path() + "/../" + QFileInfo(home.path()).fileName() + "x"));
    EXPECT_FALSE(package(home.file("cases/../..")));
    EXPECT_FALSE(package("/tmp"));
    EXPECT_FALSE(package(""));
    EXPECT_FALSE(package("relative/path"));
}

TEST_F(FakeIdentityFixture, UnreadableManifestsAreSkipped) {
    home.write("code/outer/package.json", R"({"name": "outer"})");
    // A folder, a pipe and an oversized file in place of manifests, and one without rights.
    QDir().mkpath(home.file("code/outer/inner/package.json"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(home.file("code/outer/inner/Cargo.toml")), 0600), 0);
    home.write("code/outer/inner/go.mod", "module big\n" + QByteArray(2 * 1024 * 1024, '\n'));
    const QString locked = home.write("code/outer/inner/pyproject.toml", "[project]\nname='x'\n");
    QFile::setPermissions(locked, QFileDevice::Permissions());
    // Where file modes do not bind (the superuser), that file is simply taken away.
    if (QFile probe(locked); probe.open(QIODevice::ReadOnly)) QFile::remove(locked);
    AppIcons::forgetAll();
    EXPECT_EQ(AppIcons::identity(0, home.file("code/outer/inner")).package, "outer");
}

TEST_F(FakeIdentityFixture, IdentitiesAreCachedUntilThe401stPid) {
    runner.answer("/bin/ps", "");
    put(7, std::nullopt, 1);
    const AppIcons::Identity first = AppIcons::identity(7, home.path());
    EXPECT_EQ(first, (AppIcons::Identity{"Node", std::nullopt})); // nothing classifies
    EXPECT_EQ(runner.calls().size(), 1u);
    EXPECT_EQ(runner.calls()[0].args, (QStringList{"-o", "pid=,command=", "-p", "7"}));
    AppIcons::identity(7, home.file("other")); // the folder is not part of the key
    EXPECT_EQ(runner.calls().size(), 1u);

    for (int32_t pid = 1000; pid < 1399; ++pid)
        AppIcons::identity(pid, {});
    EXPECT_EQ(runner.calls().size(), 400u); // 400 held
    AppIcons::identity(7, {});
    EXPECT_EQ(runner.calls().size(), 400u);
    AppIcons::identity(5000, {}); // the 401st empties the cache, itself included
    AppIcons::identity(7, {});
    AppIcons::identity(5000, {});
    EXPECT_EQ(runner.calls().size(), 403u);
}

TEST_F(FakeIdentityFixture, IconsAsImagesAndPNG) {
    const QString red = home.write("icons/red.png", pngOf(48, Qt::red));
    apps.putIcon("red", red);
    const QString svg = home.write(
        "icons/blue.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">)"
                          R"(<rect width="16" height="16" fill="#0000ff"/></svg>)");
    apps.putIcon("blue", svg);
    apps.putIcon("broken", home.write("icons/broken.png", "not an image"));

    auto image = AppIcons::image("red");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(48, 48));
    const int lookups = apps.iconLookups();
    EXPECT_TRUE(AppIcons::image("red"));
    EXPECT_EQ(apps.iconLookups(), lookups); // found icons are cached
    // A miss is remembered for two minutes, then looked for again: an app installed meanwhile
    // shows its icon.
    auto at = std::chrono::steady_clock::now();
    AppIcons::setClock([&] { return at; });
    EXPECT_FALSE(AppIcons::image("missing"));
    EXPECT_FALSE(AppIcons::image("missing"));
    EXPECT_EQ(apps.iconLookups(), lookups + 1);
    // Installed meanwhile: under another name, so the misses below stay misses.
    EXPECT_FALSE(AppIcons::image("later"));
    apps.putIcon("later", red);
    at += std::chrono::seconds(119);
    EXPECT_FALSE(AppIcons::image("later"));
    at += std::chrono::seconds(2);
    EXPECT_TRUE(AppIcons::image("later"));
    AppIcons::setClock({});
    EXPECT_FALSE(AppIcons::image("broken"));

    for (const auto& [id, color] : {std::pair{QString("red"), QColor(Qt::red)},
                                    std::pair{QString("blue"), QColor(Qt::blue)}}) {
        const auto bytes = AppIcons::png(id, 64);
        ASSERT_TRUE(bytes) << id.toStdString();
        EXPECT_TRUE(bytes->startsWith("\x89PNG"));
        const QImage decoded = QImage::fromData(*bytes, "PNG");
        EXPECT_EQ(decoded.size(), QSize(64, 64));
        EXPECT_EQ(decoded.pixelColor(32, 32), color);
        EXPECT_EQ(decoded.pixelColor(0, 0), color);
    }
    EXPECT_FALSE(AppIcons::png("missing", 64));
    EXPECT_FALSE(AppIcons::png("broken", 64));
    EXPECT_FALSE(AppIcons::png("red", 0));
}

// The real road: a project in a temporary home, a real process in it, and an app installed
// through a desktop entry whose program is a real running process.
TEST(AppIconsLive, AChildInAProjectGivesItsToolAndPackage) {
    TempHome home;
    AppIcons::forgetAll();
    home.write("code/webapp/package.json", R"({"name": "webapp", "private": true})");
    const QString project = home.file("code/webapp/src");
    QDir().mkpath(project);
    const QString vite = copyProgram("/bin/sleep", home.file("code/webapp/node_modules/.bin/vite"));
    ChildProcess child(vite, {"30"}, project);
    ASSERT_TRUE(child.started());

    const std::optional<QString> cwd = platform::ProcessTable::current().workingFolder(child.pid());
    ASSERT_TRUE(cwd);
    EXPECT_EQ(AppIcons::identity(child.pid(), *cwd), (AppIcons::Identity{"Vite", "webapp"}));
    EXPECT_EQ(AppIcons::folder(child.pid()), "~/code/webapp/src");
    EXPECT_EQ(AppIcons::origin(child.pid()), "user");

    // Gone: nothing to resolve, nothing to place.
    const int32_t pid = child.pid();
    child.killAndReap();
    EXPECT_FALSE(AppIcons::ref("gone", {pid}));
    EXPECT_FALSE(AppIcons::folder(pid));
    EXPECT_FALSE(AppIcons::origin(pid));
    AppIcons::forgetAll();
}

TEST(AppIconsLive, ADesktopEntrysProgramIsAnAppWithItsIcon) {
    TempHome home;
    home.env().setValue("XDG_DATA_DIRS", home.file("system-data"));
    AppIcons::forgetAll();
    const QString program = copyProgram("/bin/sh", home.file("apps/tester"));
    home.write(".local/share/applications/org.example.Tester.desktop",
               ("[Desktop Entry]\nType=Application\nName=Tester\nIcon=org.example.Tester\n"
                "Exec=" +
                program + " %U\n")
                   .toUtf8());
    home.write(".local/share/icons/hicolor/48x48/apps/org.example.Tester.png",
               pngOf(48, QColor(0, 160, 0)));

    // The app's own process, and a command it starts (as a terminal starts a shell's jobs).
    ChildProcess app(program, {"-c", "/bin/sleep 30 & wait"});
    ASSERT_TRUE(app.started());
    int32_t job = 0;
    ASSERT_TRUE(waitUntil([&] {
        for (int32_t pid : platform::ProcessTable::current().pids()) {
            auto id = platform::ProcessTable::current().identity(pid);
            auto exe = platform::ProcessTable::current().executablePath(pid);
            if (id && id->ppid == app.pid() && exe && exe->endsWith("/sleep")) job = pid;
        }
        return job > 0;
    }));

    EXPECT_EQ(AppIcons::ref("Tester", {app.pid()}), (Ref{"org.example.Tester", false, "Tester"}));
    EXPECT_EQ(AppIcons::ref("sleep", {job}), (Ref{"org.example.Tester", true, std::nullopt}));

    const auto bytes = AppIcons::png("org.example.Tester", 64);
    ASSERT_TRUE(bytes);
    const QImage icon = QImage::fromData(*bytes, "PNG");
    EXPECT_EQ(icon.size(), QSize(64, 64));
    EXPECT_EQ(icon.pixelColor(31, 31), QColor(0, 160, 0));
    ASSERT_TRUE(AppIcons::image("org.example.Tester"));
    EXPECT_EQ(AppIcons::image("org.example.Tester")->size(), QSize(48, 48));

    ::kill(job, SIGKILL);
    AppIcons::forgetAll();
}
