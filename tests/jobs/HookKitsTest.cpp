// The list of hook kits is the one place a hook agent is named: every kit is an agent of the
// catalogue with a detector of its own, and a kit added to the list is read, installed,
// removed and followed with nothing else to change.

#include "jobs/HookKits.h"
#include "agents/AgentCatalog.h"
#include "jobs/AgentHooks.h"
#include "jobs/HookSpool.h"
#include "jobs/SettingsFile.h"
#include "jobs/SpoolDetector.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <set>

namespace {

const QDateTime T = QDateTime::fromSecsSinceEpoch(2'000'000'000, Qt::UTC);

// A third agent that keeps one command per line in ~/.gemini/hooks.txt and reports its
// events on standard input, as Claude Code does.
class LineKit : public HookKit {
public:
    // Its id and name come only from this class.
    QString agent() const override { return "gemini"; }
    QString name() const override { return "Gemini"; }

    // A missing ~/.gemini reads as Absent. Otherwise the file's text decides: Installed if any
    // line holds the base class's marker.
    State state(const Place& place) const override {
        if (!QFileInfo(folder(place)).isDir()) return Absent{};
        return text(place).contains(marker.toUtf8()) ? State(Installed{}) : State(NotInstalled{});
    }
    // Appends one command line to whatever the file already holds, so an empty file ends up as
    // exactly the command plus '\n'.
    void install(const Place& place, Report& report, const QDateTime& now) const override {
        write(text(place) + place.command(agent()).toUtf8() + '\n', settingsFile(place), report,
              now);
    }
    // Rebuilds the file from lines without the marker. Empty lines are dropped too, so a file
    // holding only the hook line becomes empty.
    void remove(const Place& place, Report& report, const QDateTime& now) const override {
        QByteArray kept;
        for (const QByteArray& line : text(place).split('\n'))
            if (!line.isEmpty() && !line.contains(marker.toUtf8())) kept += line + '\n';
        write(kept, settingsFile(place), report, now);
    }
    // Passes the static `apply` below as the translator, so events under the word "gemini" become
    // jobs without further code.
    std::shared_ptr<SpoolDetector> detector(std::shared_ptr<HookSpool> spool) const override {
        return std::make_shared<SpoolDetector>(std::move(spool), agent(), "exact:gemini", &apply,
                                               SpoolDetector::Table::updated);
    }

protected:
    QString homeFolder() const override { return ".gemini"; }
    QString fileName() const override { return "hooks.txt"; }

private:
    QByteArray text(const Place& place) const {
        return SettingsFile::read(settingsFile(place)).bytes;
    }
    // Ignores the table and reads only "session". A payload without it still yields a job, with id
    // "gemini:".
    static std::optional<JobUpdate> apply(const QJsonObject& payload, const QDateTime& at,
                                          const JobTable&) {
        Job job;
        job.id = "gemini:" + payload.value("session").toString();
        job.source = "Gemini";
        job.state = Job::done();
        job.startedAt = at;
        job.since = at;
        job.detector = "exact:gemini";
        return JobUpdate::upsert(std::move(job));
    }
};

// Keeps the order of the status entries, which the tests compare against the kit order.
QStringList agentsOf(const AgentHooks::Status& status) {
    QStringList out;
    for (const auto& entry : status.entries())
        out << entry.agent;
    return out;
}

} // namespace

TEST(HookKits, EachIsACatalogueAgentWithADetectorOfItsOwn) {
    const auto& kits = HookKits::all();
    QStringList agents;
    std::set<QString> detectorNames;
    // The folder does not exist; building a detector must not need the spool to be there.
    auto spool = std::make_shared<HookSpool>(QDir::tempPath() + "/tolvenor-no-such-spool");
    for (const HookKit* kit : kits) {
        SCOPED_TRACE(kit->agent().toStdString());
        agents << kit->agent();
        const auto& catalogue = AgentCatalog::entries();
        EXPECT_TRUE(std::any_of(catalogue.begin(), catalogue.end(),
                                [&](const auto& entry) { return entry.id == kit->agent(); }));
        EXPECT_EQ(HookKits::find(kit->agent()), kit);
        const auto detector = kit->detector(spool);
        ASSERT_TRUE(detector);
        EXPECT_EQ(detector->agent(), kit->agent());
        EXPECT_TRUE(detector->isExact());
        // `insert(...).second` is false for a name already seen, so two kits sharing a detector
        // name fail here.
        EXPECT_TRUE(detectorNames.insert(detector->name()).second) << "one name per detector";
    }
    // The order of the settings row's words, of the report's entries and of the detectors.
    EXPECT_EQ(agents, QStringList({"claude", "codex"}));
    EXPECT_EQ(HookKits::find("aider"), nullptr);
}

TEST(HookKits, StatusIsKeyedByAgentAndAMissingAgentIsAbsent) {
    using S = AgentHooks::Status;
    const S installed{{"codex", AgentHooks::Installed{}}};
    EXPECT_TRUE(isInstalled(installed.of("codex")));
    EXPECT_TRUE(isAbsent(installed.of("claude")));
    EXPECT_EQ(S{}, (S{{"claude", AgentHooks::Absent{}}}));
    EXPECT_NE(S{}, installed);
    EXPECT_EQ(installed, (S{{"claude", AgentHooks::Absent{}}, {"codex", AgentHooks::Installed{}}}));
    S changed = installed;
    // `set` replaces the agent's entry rather than adding one, so the size stays 1. A Blocked
    // entry is not installed, so `anyInstalled` turns false.
    changed.set("codex", AgentHooks::Blocked{"why"});
    EXPECT_EQ(changed.entries().size(), 1u);
    EXPECT_NE(changed, installed);
    EXPECT_FALSE(changed.anyInstalled());
}

TEST(HookKits, AKitAddedToTheListIsReadInstalledRemovedAndFollowed) {
    TempHome home;
    // The folders must exist, or every kit would report Absent instead of NotInstalled.
    for (const char* folder : {".claude", ".codex", ".gemini"})
        QDir().mkpath(home.file(folder));
    const LineKit third;
    std::vector<const HookKit*> kits = HookKits::all();
    kits.push_back(&third);
    // A third kit only needs appending to the list; AgentHooks is given the list and the temp
    // home.
    const AgentHooks hooks(HookKit::Place{home.path(), {}}, kits);
    const QString file = home.file(".gemini/hooks.txt");

    EXPECT_EQ(agentsOf(hooks.status()), QStringList({"claude", "codex", "gemini"}));
    EXPECT_TRUE(isNotInstalled(hooks.status().of("gemini")));
    EXPECT_EQ(hooks.settingsFile("gemini"), file);

    const auto installed = hooks.install(T);
    ASSERT_TRUE(installed) << installed.error.toStdString();
    // Files are written in kit order, the added kit last.
    EXPECT_EQ(installed.report->written,
              QStringList({hooks.settingsFile("claude"), hooks.settingsFile("codex"), file}));
    EXPECT_TRUE(isInstalled(hooks.state("gemini")));
    EXPECT_EQ(SettingsFile::read(file).bytes, hooks.command("gemini").toUtf8() + '\n');

    // The helper drops the new agent's event under its own word, and the kit's detector takes
    // it through the shared loop.
    QProcess helper;
    // A minimal environment: HOME points the helper command at the temp home's spool, and PATH
    // holds only system folders.
    QProcessEnvironment env;
    env.insert("HOME", home.path());
    env.insert("PATH", "/usr/bin:/bin");
    helper.setProcessEnvironment(env);
    helper.start("/bin/sh", {"-c", hooks.command("gemini")});
    ASSERT_TRUE(helper.waitForStarted(5000));
    // The event goes in on standard input; closing the channel lets the helper see the end of it.
    helper.write(R"({"session":"g1"})");
    helper.closeWriteChannel();
    ASSERT_TRUE(helper.waitForFinished(10000));
    const auto detector = third.detector(std::make_shared<HookSpool>(hooks.spoolFolder()));
    // Polled with an empty table; `apply` ignores it, and the one event becomes the job
    // "gemini:g1".
    const auto updates = detector->poll(QDateTime::currentDateTimeUtc(), {});
    ASSERT_EQ(updates.size(), 1u);
    ASSERT_TRUE(updates[0].upserted());
    EXPECT_EQ(updates[0].upserted()->id, "gemini:g1");

    const auto removed = hooks.remove(T.addSecs(10));
    ASSERT_TRUE(removed) << removed.error.toStdString();
    // One file per kit is rewritten, the added kit's last; its only line held the marker, so it
    // ends empty.
    EXPECT_EQ(removed.report->written.size(), 3);
    EXPECT_EQ(removed.report->written.last(), file);
    EXPECT_TRUE(SettingsFile::read(file).bytes.isEmpty());
    EXPECT_EQ(hooks.status(), (AgentHooks::Status{{"claude", AgentHooks::NotInstalled{}},
                                                  {"codex", AgentHooks::NotInstalled{}},
                                                  {"gemini", AgentHooks::NotInstalled{}}}));
}

TEST(HookKits, NoKitWritesAFileTooLargeToReadBack) {
    // A kit that does not look at sizes itself still cannot write past the read bound: the
    // install stops with the reason and the file stays as it was.
    TempHome home;
    const LineKit third;
    // With the file already 4 bytes short of the read bound, appending the command line and its
    // newline must pass the bound, so the install refuses.
    const QByteArray nearly(SettingsFile::maxBytes - 4, '#');
    const QString file = home.write(".gemini/hooks.txt", nearly);
    const AgentHooks hooks(HookKit::Place{home.path(), {}}, {&third});
    const auto outcome = hooks.install(T);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error, file + " would grow past 4 MiB with the hooks, too large to read "
                                    "back, so it's left alone");
    EXPECT_EQ(SettingsFile::read(file).bytes, nearly);
    // Only the original file is in the folder: the refused install left no temporary or extra file
    // beside it.
    EXPECT_EQ(QDir(home.file(".gemini")).entryList(QDir::Files | QDir::Hidden).size(), 1);
}
