#include "workspace/BackgroundServices.h"
#include "support/ToolRoads.h"

#include "platform/fake/FakeCommandRunner.h"
#include "platform/fake/FakeProcessTable.h"
#include "platform/PlatformFacts.h"
#include "process/ProcInfo.h"
#include "process/Shell.h"
#include "support/CutLineTable.h"
#include "support/TempHome.h"
#include "workspace/FixtureProcess.h"
#include "workspace/GitSandbox.h"

#include <gtest/gtest.h>
#include <QFile>
#include <unistd.h>

TEST(BackgroundServices, StepName) {
    struct Case {
        const char* path;
        const char* name;
        std::optional<QString> command;
        const char* expected;
    };
    const Case cases[] = {
        {"/usr/bin/node", "node", "node server.js", "node server.js"},
        {"/usr/bin/node", "node", "node scripts/seed.ts", "seed"},
        {"/usr/bin/node", "node", "node --inspect=9229 app/main.js", "main"},
        {"/usr/bin/node", "node", "node --max-old-space-size=4096", "node"},
        {"/usr/bin/node", "node", "node /Users/me/shop/dist/server.js", "shop"},
        {"/usr/bin/node", "node", "node a/b/lib/x.js", "b"},
        {"/usr/bin/node", "node", "node a/dist/x.js", "a"},
        {"/usr/bin/node", "node", "node /srv/app/main.tar.gz", "main.tar"},
        {"/usr/bin/node", "node", "node ./x.js", "x"},
        {"/usr/bin/node", "node", "node ./.env", ".env"},
        {"/usr/bin/node", "node", "/usr/bin/node  --token abc   run.js", "node run.js"},
        {"/usr/bin/python3", "Python", "python3 -m http.server", "python3 http.server"},
        {"/usr/bin/python3.11", "python3.11", "python3 tools/seed.py", "seed"},
        {"/usr/local/bin/bun", "bun", "bun test", "bun test"},
        {"/usr/bin/node", "worker", std::nullopt, "worker"},
        {"/usr/bin/git", "git", "git status", "git"},
        {"/usr/bin/ruby", "ruby", "ruby server.rb", "ruby"}, // an interpreter, not named by target
        {"", "thing", "thing x", "thing"},
    };
    for (const Case& c : cases) {
        ProcRecord r;
        r.path = c.path;
        r.name = c.name;
        EXPECT_EQ(BackgroundServices::stepName(r, c.command), c.expected)
            << c.command.value_or("<none>").toStdString();
    }
}

TEST(BackgroundServices, WhatStandsPastTheCutOfALongCommandLineNamesTheServiceAndStep) {
    // Loaders given before the script fill the start the process table keeps of the line.
    CutLineTable lines;
    const QString kept = QStringLiteral("node --require=/opt/a.js \u2026");
    lines.put(30, "/usr/bin/node", kept,
              "node --require=/opt/a.js /srv/web/node_modules/.bin/vite --port 5173");
    lines.put(31, "/usr/bin/node", kept,
              "node --require=/opt/a.js --require=/opt/b.js /srv/jobs/dist/nightly.js");
    ASSERT_TRUE(lines.pass());

    ProcRecord root;
    root.pid = 30;
    root.path = QStringLiteral("/usr/bin/node");
    root.name = QStringLiteral("node");
    BackgroundService s;
    BackgroundServices::describe(s, root, kept, {root});
    EXPECT_EQ(s.name, "Vite");
    EXPECT_EQ(s.kind, "Vite");
    EXPECT_EQ(s.detail, "/srv/web/node_modules/.bin/vite");
    ProcRecord step = root;
    step.pid = 31;
    EXPECT_EQ(BackgroundServices::stepName(step, kept), "jobs");
    EXPECT_EQ(lines.table.wholeReads(), 2);
}

namespace {

const QDateTime kTen = QDateTime(QDate(2026, 9, 23), QTime(10, 0, 0), Qt::UTC);

// A process sample with its kernel facts and `ps` lines, all made up, in a private home.
class FakeWorld {
public:
    ToolRoads roads;
    FakeWorld() {
        platform::ProcessTable::install(&table_);
        runner_.setHandler(
            [this](const QString& path,
                   const QStringList& args) -> std::optional<platform::CommandResult> {
                if (path != QLatin1StringView(PlatformFacts::ps)) return std::nullopt;
                ++psRuns;
                QByteArray out;
                for (const QString& pid : args.value(args.indexOf("-p") + 1).split(u','))
                    if (auto it = commands.find(pid.toInt()); it != commands.end())
                        out += QByteArray::number(it->first) + " " + it->second.toUtf8() + "\n";
                return platform::CommandResult{out, 0};
            });
        platform::CommandRunner::install(&runner_);
    }
    ~FakeWorld() {
        platform::CommandRunner::install(nullptr);
        platform::ProcessTable::install(nullptr);
    }

    QString home() const { return home_.path(); }
    QString at(const QString& relative) const { return home_.file(relative); }
    TempHome& tempHome() { return home_; }

    ProcRecord& add(int32_t pid, int32_t ppid, const QString& path,
                    std::optional<QString> cwd = std::nullopt,
                    std::optional<QString> command = std::nullopt,
                    std::optional<QDateTime> started = kTen) {
        platform::FakeProcessTable::Process p;
        p.identity.ppid = ppid;
        p.identity.uid = ::getuid();
        p.identity.shortName = path.section(u'/', -1);
        p.identity.startTime = started ? double(started->toMSecsSinceEpoch()) / 1000.0 : 0;
        p.path = path;
        p.cwd = cwd;
        if (started) table_.put(pid, p);
        if (command) commands[pid] = *command;
        ProcRecord& r = records[pid];
        r.pid = pid;
        r.ppid = ppid;
        r.path = path;
        r.name = path.section(u'/', -1);
        r.cwd = cwd;
        return r;
    }
    void putIdentity(int32_t pid, platform::ProcessIdentity identity) {
        table_.put(pid, {identity, std::nullopt, std::nullopt});
    }

    std::vector<BackgroundService> gather(const std::vector<DevServer>& servers = {}) {
        return BackgroundServices::gather(records, servers);
    }

    std::map<int32_t, ProcRecord> records;
    std::map<int32_t, QString> commands;
    int psRuns = 0;

private:
    TempHome home_;
    platform::FakeProcessTable table_;
    platform::FakeCommandRunner runner_;
};

const BackgroundService* find(const std::vector<BackgroundService>& list, int32_t pid) {
    for (const BackgroundService& s : list)
        if (s.pid == pid) return &s;
    return nullptr;
}

QByteArray runnerLog(const char* job, bool finished) {
    QByteArray text = "[2026-09-23 12:49:07Z INFO Worker] Job message:\n{\"jobDisplayName\": \"" +
                      QByteArray(job) +
                      "\", \"contextData\": {\"github\": {\"d\": [{\"k\": \"ref_name\", \"v\": "
                      "\"main\"}]}}}\n[2026-09-23 12:49:08Z INFO Worker] Waiting.\n";
    if (finished)
        text += "[2026-09-23 12:55:00Z INFO JobRunner] Job result after all job steps finish: "
                "Succeeded\n";
    return text;
}

// A runner folder in the home: the listener's and worker's places, ".runner" and two logs.
QString makeRunnerFolder(TempHome& home, const QByteArray& runnerFile) {
    home.write("actions-runner/.runner", runnerFile);
    home.write("actions-runner/_diag/Worker_20260923-124907-utc.log", runnerLog("Build", false));
    home.write("actions-runner/_diag/Worker_20260922-100000-utc.log", runnerLog("Lint", true));
    return home.file("actions-runner");
}

} // namespace

TEST(BackgroundServices, Candidates) {
    FakeWorld w;
    const QString home = w.home();
    platform::ProcessIdentity manager{1, ::getuid(), "systemd", 0};
    w.putIdentity(43, manager);
    w.putIdentity(42, {1, ::getuid(), "bash", 0});
    w.putIdentity(44, {1, ::getuid() + 1, "systemd", 0});

    struct Case {
        int32_t ppid;
        QString path;
        std::optional<QString> cwd;
        bool expected;
    };
    const Case cases[] = {
        {1, home + "/bin/tool", std::nullopt, true},
        {43, home + "/bin/tool", std::nullopt, true}, // the user's service manager
        {42, home + "/bin/tool", std::nullopt, false},
        {44, home + "/bin/tool", std::nullopt, false}, // another user's manager
        {1, "/Applications/Foo.app/Contents/MacOS/foo", home, false},
        {1, home + "/Apps/Foo.app/bin/foo", home, false},
        {1, home + "/Library/Helpers/agent", home, false},
        {1, "/opt/homebrew/bin/redis-server", "/", true},
        {1, "/opt/homebrew/Cellar/redis/7.2/bin/redis-server", home + "/x", false},
        {1, "/usr/local/bin/node", home + "/shop", true},
        {1, "/usr/local/bin/node", "/srv/shop", false},
        {1, "/usr/local/bin/node", home, false}, // the home itself is not below it
        {1, "/usr/local/bin/node", std::nullopt, false},
        {1, "/usr/bin/python3", home + "/x", true},
        // Distributions run interpreters under versioned names.
        {1, "/usr/bin/python3.11", home + "/x", true},
        {1, "/usr/bin/ruby3.1", home + "/x", true},
        {1, "/usr/bin/python3.11-config", home + "/x", false},
        // Programs' own payloads in the home are no services of the person's own...
        {1, home + "/.vscode-server/bin/abc/node", home + "/x", false},
        {1, home + "/.cache/thing/bin/thing", home + "/x", false},
        {1, home + "/.local/share/flatpak/app/x/bin/x", home + "/x", false},
        // ...but version managers' runtimes and Playwright's browsers are.
        {1, home + "/.local/share/fnm/node-versions/v20/installation/bin/node", home + "/x", true},
        {1, home + "/.local/share/uv/python/cpython-3.12/bin/python3.12", home + "/x", true},
        {1, home + "/.cache/ms-playwright/chromium-1140/chrome-linux/chrome", home + "/x", true},
        {1, "/usr/bin/redis-server", home + "/x", false},
        {1, "/srv/bin/tool", home + "/x", false},
        {1, "", home + "/x", false},
    };
    int32_t pid = 100;
    for (const Case& c : cases) {
        const ProcRecord& r = w.add(++pid, c.ppid, c.path, c.cwd);
        EXPECT_EQ(BackgroundServices::isCandidate(r), c.expected)
            << c.ppid << " " << c.path.toStdString();
    }

    // Another user's process, one that is gone and the program itself never qualify.
    ProcRecord other = w.add(200, 1, home + "/bin/tool");
    w.putIdentity(200, {1, ::getuid() + 1, "tool", 0});
    EXPECT_FALSE(BackgroundServices::isCandidate(other));
    ProcRecord gone = w.add(201, 1, home + "/bin/tool", std::nullopt, std::nullopt, std::nullopt);
    EXPECT_FALSE(BackgroundServices::isCandidate(gone));
    ProcRecord self = w.add(ProcInfo::ownPID(), 1, home + "/bin/tolvenor");
    EXPECT_FALSE(BackgroundServices::isCandidate(self));
}

TEST(BackgroundServices, GatherBuildsSortsAndSkipsDevServers) {
    FakeWorld w;
    const QString home = w.home();
    EXPECT_TRUE(w.gather().empty());
    w.add(5, 1, "/usr/bin/bash"); // no candidate at all: no ps run
    EXPECT_TRUE(w.gather().empty());
    EXPECT_EQ(w.psRuns, 0);

    ProcRecord& script = w.add(10, 1, "/usr/local/bin/node", home + "/shop",
                               "node " + home + "/shop/dist/server.js");
    script.footprint = 1073741824ull;
    script.cpu = 12.5;
    w.add(11, 10, "/usr/local/bin/node", home + "/shop", "node worker.js").footprint = 536870912ull;
    w.records[11].cpu = 2.5;
    w.add(20, 1, home + "/bin/zed-daemon", home, "zed-daemon --serve"); // kind zed-daemon
    w.add(30, 1, "/bin/bash", home + "/jobs", "bash " + home + "/jobs/loop.sh");
    w.add(40, 1, home + "/bin/Agent", "/srv"); // ps gives nothing: named by the record
    w.add(50, 1, "/usr/bin/python3", home + "/api", "python3 -m http.server 8000");
    // A family in which a dev server listens is listed among the servers instead.
    w.add(60, 1, "/usr/local/bin/node", home + "/web", "node " + home + "/web/x.js");
    w.add(61, 60, "/usr/local/bin/node", home + "/web", "node vite");

    DevServer server;
    server.pid = 61;
    const std::vector<BackgroundService> list = w.gather({server});
    EXPECT_EQ(w.psRuns, 1);
    QStringList order;
    for (const BackgroundService& s : list)
        order << s.kind + "/" + s.name;
    EXPECT_EQ(order, (QStringList{"Agent/Agent", "Node/server.js", "Shell/loop.sh",
                                  "python/http.server", "zed-daemon/zed-daemon"}));

    const BackgroundService* node = find(list, 10);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->detail, "~/shop/dist/server.js");
    EXPECT_EQ(node->dir, "~/shop");
    EXPECT_FALSE(node->project);
    EXPECT_DOUBLE_EQ(node->gb, 1.5);
    EXPECT_DOUBLE_EQ(node->cpu, 15);
    EXPECT_EQ(node->startedAt, kTen);
    EXPECT_FALSE(node->byGone);
    EXPECT_FALSE(node->by);

    EXPECT_EQ(find(list, 20)->dir, ""); // the home folder itself
    EXPECT_EQ(find(list, 20)->detail, std::nullopt);
    EXPECT_EQ(find(list, 40)->dir, "");
    EXPECT_EQ(find(list, 30)->detail, "~/jobs/loop.sh");
    EXPECT_EQ(find(list, 50)->detail, "http.server");
}

TEST(BackgroundServices, ScriptsUnderInterpreters) {
    FakeWorld w;
    const QString home = w.home();
    struct Case {
        QString path;
        QString command;
        QString name;
        QString kind;
        std::optional<QString> detail;
    };
    const Case cases[] = {
        {"/usr/local/bin/node", "node " + home + "/shop/dist/server.js", "server.js", "Node",
         "~/shop/dist/server.js"},
        {"/usr/local/bin/node", "node " + home + "/web/node_modules/.bin/vite --port 5173", "Vite",
         "Vite", "~/web/node_modules/.bin/vite"},
        {"/usr/local/bin/ruby", "ruby -w bin/worker.rb", "worker.rb", "ruby", "bin/worker.rb"},
        {"/usr/local/bin/bun", "bun run dev", "run", "Bun", "run"},
        {"/usr/local/bin/zsh", "zsh -l", "zsh", "Shell", std::nullopt}, // nothing but options
        // The root's own file is no interpreter, but the command line's first word is.
        {home + "/bin/launcher", "sh " + home + "/bin/start.sh", "start.sh", "Shell",
         "~/bin/start.sh"},
        // Neither the file nor the first word is an interpreter: a program of its own.
        {home + "/bin/runner", "npx " + home + "/x.js", "runner", "runner", std::nullopt},
        // Under node, but titled by a tool the catalogue knows without the interpreter trait,
        // or by none at all: "Node".
        {"/usr/local/bin/node", "npm run dev", "run", "Node", "run"},
        {"/usr/local/bin/node", "my-server " + home + "/srv/main.js", "main.js", "Node",
         "~/srv/main.js"},
        // Debian's /usr/bin/python3 runs as python3.11; started by either name it is Python.
        {"/usr/bin/python3.11", "/usr/bin/python3 worker.py", "worker.py", "python", "worker.py"},
        {"/usr/bin/python3.11", "python3.11 -u worker.py", "worker.py", "python", "worker.py"},
        {"/usr/bin/node18", "node18 " + home + "/q/drain.js", "drain.js", "Node", "~/q/drain.js"},
    };
    int32_t pid = 100;
    for (const Case& c : cases) {
        w.records.clear();
        w.add(++pid, 1, c.path, home + "/w", c.command);
        const std::vector<BackgroundService> list = w.gather();
        ASSERT_EQ(list.size(), 1u) << c.command.toStdString();
        EXPECT_EQ(list[0].name, c.name) << c.command.toStdString();
        EXPECT_EQ(list[0].kind, c.kind) << c.command.toStdString();
        EXPECT_EQ(list[0].detail, c.detail) << c.command.toStdString();
    }
}

TEST(BackgroundServices, PlaywrightBrowsers) {
    FakeWorld w;
    const QString home = w.home();
    const QString shell = home + "/.cache/ms-playwright/chromium_headless_shell-1140/chrome-linux/"
                                 "headless_shell";
    struct Case {
        QString path;
        QString command;
        int children;
        std::optional<QString> detail;
    };
    const Case cases[] = {
        {shell, shell + " --headless --remote-debugging-pipe", 4,
         "Chrome headless shell · 5 processes"},
        {shell, shell + " --headless", 0, "Chrome headless shell · 1 processes"},
        // The test runner under node, with no browser in its family.
        {"/usr/local/bin/node", "node " + home + "/app/node_modules/playwright/cli.js test", 1,
         std::nullopt},
    };
    for (const Case& c : cases) {
        w.records.clear();
        w.add(10, 1, c.path, home + "/app", c.command);
        for (int i = 0; i < c.children; ++i)
            w.add(11 + i, 10, c.path == shell ? shell : home + "/bin/helper", home + "/app",
                  "helper");
        const std::vector<BackgroundService> list = w.gather();
        ASSERT_EQ(list.size(), 1u) << c.command.toStdString();
        EXPECT_EQ(list[0].name, "Playwright browser");
        EXPECT_EQ(list[0].kind, "Playwright");
        EXPECT_EQ(list[0].detail, c.detail) << c.command.toStdString();
        EXPECT_EQ(list[0].dir, "~/app");
    }
}

TEST(BackgroundServices, NoSecretReachesNameDetailOrStep) {
    FakeWorld w;
    const QString home = w.home();
    const QString token = "ghp_a1B2c3D4e5F6g7H8i9J0k1L2m3N4o5P6q7R8";
    w.add(10, 1, "/usr/local/bin/node", home + "/shop",
          "node --token " + token + " " + home + "/shop/dist/server.js");
    w.add(11, 10, "/usr/local/bin/node", home + "/shop",
          "node --api-key=" + token + " " + token + " https://me:" + token +
              "@example.com/x.js scripts/seed.ts",
          kTen.addSecs(120));
    w.add(20, 1, "/usr/local/bin/node", home + "/shop",
          "node " + token + " https://me:" + token + "@example.com/run.js");
    const std::vector<BackgroundService> list = w.gather();
    ASSERT_EQ(list.size(), 2u);
    for (const BackgroundService& s : list) {
        for (const std::optional<QString>& text :
             {std::optional<QString>(s.name), s.detail, s.step, std::optional<QString>(s.kind)})
            EXPECT_FALSE(text.value_or("").contains(token)) << text.value_or("").toStdString();
    }
    EXPECT_EQ(find(list, 10)->name, "server.js");
    EXPECT_EQ(find(list, 10)->step, "seed");
    EXPECT_EQ(find(list, 20)->name, "node"); // every argument hides a secret
    EXPECT_EQ(find(list, 20)->kind, "Shell");
}

TEST(BackgroundServices, JobProcesses) {
    FakeWorld w;
    const QString home = w.home();
    struct Case {
        std::vector<int> childStarts; // seconds after the root
        std::optional<int> jobStart;
        std::optional<QString> step;
    };
    const Case cases[] = {
        {{30}, std::nullopt, std::nullopt},
        {{60}, std::nullopt, std::nullopt},
        {{61}, 61, "seed"},
        {{61, 300}, 61, "build"},
        {{300, 61}, 61, "seed"},
    };
    for (const Case& c : cases) {
        w.records.clear();
        w.add(10, 1, home + "/bin/daemon", home, "daemon");
        const char* scripts[] = {"node scripts/seed.ts", "node tools/build.js"};
        for (size_t i = 0; i < c.childStarts.size(); ++i)
            w.add(int32_t(11 + i), 10, "/usr/local/bin/node",
                  i == 0 ? std::optional<QString>(home + "/shop") : std::nullopt, scripts[i],
                  kTen.addSecs(c.childStarts[i]));
        // Never job processes: "sleep", app helpers and processes gone since the sample.
        w.add(20, 10, "/usr/bin/sleep", home, "sleep 600", kTen.addSecs(500));
        w.add(21, 10, "/Applications/X.app/Contents/MacOS/x", home, "x", kTen.addSecs(500));
        w.add(22, 10, "/usr/local/bin/node", home, "node late.js", std::nullopt);
        const std::vector<BackgroundService> list = w.gather();
        ASSERT_EQ(list.size(), 1u);
        const BackgroundService& s = list[0];
        EXPECT_EQ(s.jobStartedAt,
                  c.jobStart ? std::optional<QDateTime>(kTen.addSecs(*c.jobStart)) : std::nullopt);
        EXPECT_EQ(s.step, c.step);
        if (c.step == "seed") {
            EXPECT_EQ(s.jobProject, "shop");
        } else if (c.step == "build") {
            EXPECT_FALSE(s.jobProject); // no working folder
        }
    }
}

TEST(BackgroundServices, ActionsRunner) {
    FakeWorld w;
    const QString home = w.home();
    struct Case {
        QByteArray runnerFile;
        QString name;
        std::optional<QString> detail;
    };
    const Case cases[] = {
        {"\xEF\xBB\xBF{\"agentName\": \"mac-mini\", \"gitHubUrl\": "
         "\"https://github.com/acme/shop\"}",
         "Actions runner · mac-mini", "acme/shop"},
        {"{\"agentName\": \"ci\", \"gitHubUrl\": \"https://bot:s3cr3t-pass@github.com/acme/shop\"}",
         "Actions runner · ci", "acme/shop"},
        {"{\"gitHubUrl\": \"https://x-token:abc@ghe.example.com/acme/shop\"}", "Actions runner",
         "https://ghe.example.com/acme/shop"},
        {"{\"agentName\": 3}", "Actions runner", std::nullopt},
        {"not json", "Actions runner", std::nullopt},
        {"[\"agentName\"]", "Actions runner", std::nullopt},
    };
    for (const Case& c : cases) {
        const QString dir = makeRunnerFolder(w.tempHome(), c.runnerFile);
        w.records.clear();
        // The root is the service script; the listener and its worker run below it.
        w.add(10, 1, "/usr/bin/bash", home + "/actions-runner",
              "bash " + home + "/actions-runner/runsvc.sh");
        w.add(11, 10, dir + "/bin/Runner.Listener", dir, "Runner.Listener run");
        w.add(12, 11, dir + "/bin/Runner.Worker", dir, "Runner.Worker spawnclient 1 2");
        const std::vector<BackgroundService> list = w.gather();
        ASSERT_EQ(list.size(), 1u);
        const BackgroundService& s = list[0];
        EXPECT_EQ(s.name, c.name);
        EXPECT_EQ(s.kind, "GitHub");
        EXPECT_EQ(s.detail, c.detail);
        EXPECT_EQ(s.dir, "~/actions-runner");
        ASSERT_TRUE(s.job);
        EXPECT_EQ(s.job->name, "Build");
        ASSERT_TRUE(s.lastJob);
        EXPECT_EQ(s.lastJob->name, "Lint");
        EXPECT_EQ(s.lastJob->result, "Succeeded");
        for (const auto& text : {s.name, s.detail.value_or("")})
            EXPECT_FALSE(text.contains("s3cr3t"));
    }

    // Without a ".runner" and without a worker: the plain name, and no current job.
    QFile::remove(home + "/actions-runner/.runner");
    w.records.erase(12);
    const std::vector<BackgroundService> list = w.gather();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "Actions runner");
    EXPECT_FALSE(list[0].detail);
    EXPECT_FALSE(list[0].job);
    EXPECT_EQ(list[0].lastJob->name, "Lint");
}

TEST(BackgroundServices, Attribution) {
    TempHome home;
    GitSandbox git;
    home.env().setHome(git.path());
    const QString repo = git.init("shop");
    GitSandbox::write(repo + "/README", "x");
    GitSandbox::commitAll(repo, "first");

    std::map<int32_t, ProcRecord> records;
    auto put = [&](int32_t pid, const QString& path, std::optional<QString> cwd = std::nullopt) {
        records[pid] = ProcRecord{pid, 1, path.section(u'/', -1), path, cwd};
    };
    put(2, "/System/Applications/Utilities/Terminal.app/Contents/MacOS/Terminal", repo + "/src");
    put(3, git.path() + "/.local/bin/claude", git.path());
    put(4, "/usr/bin/node", "/srv");
    put(5, "/Applications/Visual Studio Code.app/Contents/Frameworks/Code Helper.app/x");

    auto attributed = [&](int32_t responsible) {
        BackgroundService s;
        s.pid = 10;
        BackgroundServices::attribute(s, 10, responsible, records);
        return s;
    };
    BackgroundService untouched;
    untouched.pid = 10;
    for (int32_t nobody : {0, 1, 10, -5})
        EXPECT_EQ(attributed(nobody), untouched);
    BackgroundService s = attributed(99);
    EXPECT_TRUE(s.byGone);
    EXPECT_FALSE(s.by);
    s = attributed(2);
    EXPECT_EQ(s.by, "Terminal");
    EXPECT_EQ(s.byWhere, "shop · main");
    EXPECT_FALSE(s.byGone);
    s = attributed(3);
    EXPECT_EQ(s.by, "Claude");
    EXPECT_FALSE(s.byWhere); // the home itself is in no checkout
    EXPECT_EQ(attributed(4).by, "Node");
    EXPECT_EQ(attributed(5).by, "Visual Studio Code");
}

TEST(BackgroundServices, ProjectOfTheWorkingFolder) {
    GitSandbox git; // made before the fake world answers commands instead of git
    const QString repo = git.init("shop");
    GitSandbox::write(repo + "/README", "x");
    GitSandbox::commitAll(repo, "first");
    FakeWorld w;
    w.tempHome().env().setHome(git.path());
    w.add(10, 1, git.path() + "/bin/tool", repo + "/src", "tool");
    w.add(11, 10, "/usr/local/bin/node", repo, "node x.js", kTen.addSecs(90));
    const std::vector<BackgroundService> list = w.gather();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].project, "shop");
    EXPECT_EQ(list[0].dir, "~/shop/src");
    EXPECT_EQ(list[0].jobProject, "shop");
}

// Real orphaned processes, the test being the subreaper they land on.
TEST(BackgroundServices, RealOrphans) {
    ASSERT_TRUE(FixtureProcess::becomeSubreaper());
    TempHome home;
    const QString token = "ghp_a1B2c3D4e5F6g7H8i9J0k1L2m3N4o5P6q7R8";
    const QString runnerDir =
        makeRunnerFolder(home, "\xEF\xBB\xBF{\"agentName\": \"mac-mini\", \"gitHubUrl\": "
                               "\"https://github.com/acme/shop\"}");
    const QString listener = runnerDir + "/bin/Runner.Listener";
    const QString worker = runnerDir + "/bin/Runner.Worker";
    const QString node = home.file(".local/bin/node");
    for (const QString& path : {listener, worker, node})
        ASSERT_TRUE(FixtureProcess::installHelper(path));
    const QString script = home.write("shop/dist/server.js", "setInterval(() => {}, 1000);\n");

    FixtureProcess runner(listener, {"run", "--startuptype", "service"}, runnerDir,
                          {{"TOLVENOR_IDLER_SPAWN", worker.toLocal8Bit()}}, true);
    FixtureProcess server(node, {script, "--token", token}, home.file("shop"), {}, true, "node");
    ASSERT_TRUE(waitForFamily(runner.pid(), {"Runner.Listener", "Runner.Worker"}));
    ASSERT_TRUE(waitForFamily(server.pid(), {"node"}));

    const std::map<int32_t, ProcRecord> records = descendantRecords();
    EXPECT_EQ(records.at(runner.pid()).ppid, ::getpid()); // orphaned onto the test
    std::vector<BackgroundService> list = BackgroundServices::gather(records, {});
    ASSERT_EQ(list.size(), 2u);

    const BackgroundService& ci = list[0];
    EXPECT_EQ(ci.pid, runner.pid());
    EXPECT_EQ(ci.name, "Actions runner · mac-mini");
    EXPECT_EQ(ci.kind, "GitHub");
    EXPECT_EQ(ci.detail, "acme/shop");
    EXPECT_EQ(ci.dir, "~/actions-runner");
    EXPECT_TRUE(ci.startedAt);
    EXPECT_GT(ci.gb, 0);
    ASSERT_TRUE(ci.job);
    EXPECT_EQ(ci.job->name, "Build");
    EXPECT_EQ(ci.job->branch, "main");
    ASSERT_TRUE(ci.lastJob);
    EXPECT_EQ(ci.lastJob->name, "Lint");
    EXPECT_EQ(ci.lastJob->result, "Succeeded");

    const BackgroundService& js = list[1];
    EXPECT_EQ(js.pid, server.pid());
    EXPECT_EQ(js.name, "server.js");
    EXPECT_EQ(js.kind, "Node");
    EXPECT_EQ(js.detail, "~/shop/dist/server.js");
    EXPECT_EQ(js.dir, "~/shop");
    // What the script would be called as a job step of another service.
    const auto commands = Shell::commands({server.pid()});
    ASSERT_EQ(commands.count(server.pid()), 1u);
    EXPECT_TRUE(commands.at(server.pid()).contains(token)); // ps shows it; we must not
    const QString step =
        BackgroundServices::stepName(records.at(server.pid()), commands.at(server.pid()));
    EXPECT_EQ(step, "shop");
    for (const QString& text : {js.name, js.detail.value_or(""), step})
        EXPECT_FALSE(text.contains(token));

    // A process that ended after the sample is no longer a service.
    server.stop();
    list = BackgroundServices::gather(records, {});
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].pid, runner.pid());
}

// Step names are read through the redactor: the self-test's five cases pass and print as the
// redaction step's lines.
TEST(BackgroundServices, SelfTestShowsNoSecretInAStepName) {
    testing::internal::CaptureStdout();
    const bool passed = BackgroundServices::selfTest();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(passed) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 5) << out;
    EXPECT_EQ(out.find("FAIL"), std::string::npos) << out;
    EXPECT_NE(out.find("PASS redaction: step: bun test\n"), std::string::npos) << out;
}
