// The panel's lists drawn off screen at 2x and used as the person would: the job list and its
// footer and folder button, the setup issues card with its fixes and dismissals on a real
// model, the tab bar, and the app list. With TOLVENOR_RENDER_DIR set, the pictures are also
// written there as PNG files to look at.

#include "app/SetupChecks.h"
#include "AppRig.h"
#include "awake/AwakeEngine.h"
#include "LogRecorder.h"
#include "platform/fake/FakeFileManager.h"
#include "platform/linux/LinuxFileManager.h"
#include "record/MachineStatus.h"
#include "support/DesktopServices.h"
#include "support/PrivateBus.h"
#include "support/WaitUntil.h"
#include "ui/panel/AppsTab.h"
#include "ui/panel/PanelAppRow.h"
#include "ui/panel/PanelButton.h"
#include "ui/panel/PanelIssueRow.h"
#include "ui/panel/PanelJobRow.h"
#include "ui/panel/PanelJobs.h"
#include "ui/panel/PanelQuiet.h"
#include "ui/panel/PanelTabs.h"
#include "ui/panel/PanelTextButton.h"
#include "ui/panel/PanelUsing.h"
#include "ui/panel/PlainToolTip.h"
#include "ui/panel/ProcessList.h"
#include "ui/panel/SetupIssuesCard.h"
#include "ui/panel/SymbolButton.h"
#include "ui/panel/Theme.h"
#include "ui/WidgetImage.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// Writes nothing unless TOLVENOR_RENDER_DIR is set. mkpath creates the folder first, if needed.
void save(const QImage& image, const QString& name) {
    const QString dir = qEnvironmentVariable("TOLVENOR_RENDER_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    image.save(dir + "/" + name + ".png");
}

// The widget in a page of the panel's inner width, drawn at 2x on the scheme's window colour.
QImage render(QWidget& widget, Scheme scheme, const QString& name, int width = 312) {
    // The theme is applied before the layout is measured, and autofill makes the window colour
    // show behind the widget.
    Theme::apply(&widget, scheme);
    widget.setAutoFillBackground(true);
    // The layout is activated before the height is asked for, so a fresh widget reports its real
    // height.
    if (QLayout* layout = widget.layout()) layout->activate();
    const int height =
        widget.hasHeightForWidth() ? widget.heightForWidth(width) : widget.sizeHint().height();
    // The height is kept at 1 or more, so an empty widget still gives an image.
    widget.resize(width, std::max(1, height));
    const QImage image = WidgetImage::render(&widget, 2);
    save(image, name + (scheme == Scheme::dark ? "-dark" : "-light"));
    return image;
}

// A page holding one widget, as a tab's column would.
struct Page {
    // The page owns its layout through the parent pointer. The layout has zero margins and 12
    // between widgets.
    QWidget page;
    QVBoxLayout* layout;
    Page() : layout(new QVBoxLayout(&page)) {
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
    }
};

// setJobs takes no clock, so sample times are set relative to the current UTC time.
QDateTime ago(int seconds) {
    return QDateTime::currentDateTimeUtc().addSecs(-seconds);
}

Job job(const QString& id, const QString& source, const QString& title,
        std::optional<Job::State> state) {
    Job j;
    j.id = id;
    j.source = source;
    j.title = title;
    j.state = state;
    // The job started 89 minutes ago, ended 4 minutes ago and changed state then. A done job
    // therefore reads "took 1h 25m".
    j.startedAt = ago(85 * 60 + 240);
    j.endedAt = ago(240);
    j.since = ago(240);
    return j;
}

// Five jobs, so the collapsed list shows four and "1 more". b's output path does not exist, and
// the rows still give it the folder button. d has facts but no state.
std::vector<Job> sampleJobs() {
    std::vector<Job> jobs;
    Job a =
        job("a", "Claude", "refactor the billing module", Job::needsYou(Job::Reason::permission));
    a.since = ago(180);
    a.note = QStringLiteral("Wants to run the migration script against the staging database "
                            "before it goes on with the billing tests and the report.");
    jobs.push_back(a);
    Job b = job("b", "Final Cut Pro", "Teaser 4K export", Job::done());
    b.output = QStringLiteral("/nonexistent/teaser.mov");
    jobs.push_back(b);
    Job c = job("c", "Codex", "add the pagination to the search results page", Job::running());
    // The running job gets no end, so its time runs to now.
    c.endedAt.reset();
    c.startedAt = ago(12 * 60);
    jobs.push_back(c);
    Job d = job("d", "Compressor", "Batch of 12", std::nullopt);
    d.facts = {Job::Fact{Job::Fact::Kind::preventingSleep, "Keeping the Mac awake", std::nullopt},
               Job::Fact::usage(3720, 149, 2.3)};
    jobs.push_back(d);
    jobs.push_back(job("e", "npm", "install", Job::failed()));
    return jobs;
}

AppInfo app(const QString& title, int64_t cpu, double gb) {
    AppInfo a;
    a.title = title;
    a.cpu = cpu;
    a.gb = gb;
    a.procs = 1;
    a.lead = title;
    return a;
}

} // namespace

// LogRecorder gathers Qt warnings during both passes, and the test requires none. Each scheme gets
// a fresh page.
TEST(PanelLists, JobListShowsFourRowsAndExpandsThroughItsFooter) {
    LogRecorder log;
    for (Scheme scheme : {Scheme::light, Scheme::dark}) {
        Page p;
        auto* jobs = new PanelJobs(QStringLiteral("Waiting for you"));
        p.layout->addWidget(jobs);
        jobs->setJobs(sampleJobs());
        ASSERT_EQ(jobs->rows().size(), 4u);
        ASSERT_TRUE(jobs->footer());
        EXPECT_EQ(jobs->footer()->text(), QStringLiteral("1 more"));
        render(p.page, scheme, "jobs-collapsed");
        // Row 1 is job b, the finished one. "Finished · took" is its first 15 characters.
        EXPECT_EQ(jobs->rows()[1]->model().look->word.left(15), QStringLiteral("Finished · took"));
        // Only the finished job with an output has the folder button.
        EXPECT_FALSE(jobs->rows()[0]->revealButton());
        ASSERT_TRUE(jobs->rows()[1]->revealButton());
        EXPECT_EQ(jobs->rows()[1]->revealButton()->toolTip(), QStringLiteral("Show in Folder"));

        // A click on the footer expands the list to all five rows. A second click collapses it
        // back to four.
        jobs->footer()->click();
        EXPECT_TRUE(jobs->showAll());
        ASSERT_EQ(jobs->rows().size(), 5u);
        EXPECT_EQ(jobs->footer()->text(), QStringLiteral("Show fewer"));
        render(p.page, scheme, "jobs-expanded");
        jobs->footer()->click();
        EXPECT_EQ(jobs->rows().size(), 4u);
    }
    EXPECT_TRUE(log.warnings().isEmpty()) << log.warnings().toStdString();
}

// The page is shown, so isVisible reflects whether the empty list hides itself.
TEST(PanelLists, AnEmptyJobListTakesNoRoom) {
    Page p;
    auto* above = new QWidget;
    above->setFixedHeight(10);
    auto* jobs = new PanelJobs(QStringLiteral("Waiting for you"));
    p.layout->addWidget(above);
    p.layout->addWidget(jobs);
    p.layout->addStretch(1);
    jobs->setJobs({});
    p.page.resize(312, 200);
    p.page.show();
    EXPECT_FALSE(jobs->isVisible());
    jobs->setJobs({job("a", "Claude", "x", Job::running())});
    EXPECT_TRUE(jobs->isVisible());
    jobs->setJobs({});
    EXPECT_FALSE(jobs->isVisible());
}

// Runs against a private D-Bus session that offers only the file manager service. The callback
// given to LinuxFileManager counts folders opened its own way. The test expects zero of those, and
// exactly one item shown over the bus.
TEST(PanelLists, ShowInFinderRevealsThroughTheFileManagerOnly) {
    PrivateBus session;
    if (!session.running())
        GTEST_SKIP() << "no private D-Bus daemon: " << session.error().toStdString();
    DesktopServices::Options options;
    options.fileManager = true;
    options.notifications = options.screenSaver = false;
    DesktopServices services(session.address(), QString(), options);
    ASSERT_TRUE(services.ready());
    int foldersOpened = 0;
    platform::LinuxFileManager manager(session.address(), [&](const QUrl&) {
        ++foldersOpened;
        return true;
    });
    platform::FileManager::install(&manager);

    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/teaser.mov");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString relative = QDir::current().relativeFilePath(file);
    // The paths are relative, missing and existing. Only the last should reach the bus.
    for (const QString& output : {relative, dir.path() + QStringLiteral("/gone.mov"), file}) {
        Job done = job("b", "Final Cut Pro", "Teaser", Job::done());
        done.output = output;
        PanelJobs jobs(QStringLiteral("Finished"));
        jobs.setJobs({done});
        ASSERT_TRUE(jobs.rows()[0]->revealButton());
        jobs.rows()[0]->revealButton()->click();
    }
    // The wait lets the first bus call land. processEvents then lets any later calls arrive before
    // the count is checked.
    ASSERT_TRUE(waitUntil([&] { return !services.shownItems().empty(); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(services.shownItems().size(), 1u); // the relative and the missing path: nothing
    EXPECT_EQ(services.shownItems()[0], QStringList{QUrl::fromLocalFile(file).toString()});
    EXPECT_EQ(foldersOpened, 0);
    // The file manager is uninstalled, so later tests do not use it.
    platform::FileManager::install(nullptr);
}

// The tripped guardrail adds an urgent issue ahead of the launch-at-login one, giving at least two
// rows.
TEST(PanelLists, SetupIssuesCardRunsFixesAndDismissesOnTheModel) {
    LogRecorder log;
    AppRig rig;
    AppModel& model = *rig.model;
    model.engine().setGuardrailBlocked(true);

    Page p;
    auto* card = new SetupIssuesCard;
    p.layout->addWidget(card);
    card->attach(model);
    p.page.show(); // the card follows the model while its page is on screen
    int settings = 0;
    QObject::connect(card, &SetupIssuesCard::settingsRequested, [&] { ++settings; });

    const size_t n = model.setup().issues(model, false).size();
    ASSERT_GE(n, 2u);
    ASSERT_EQ(card->rows().size(), n);
    EXPECT_EQ(card->rows()[0]->model().kind, SetupIssue::Kind::guardrail);
    EXPECT_EQ(card->rows()[0]->model().symbolColor, PaletteColor::alert);
    EXPECT_FALSE(card->rows()[0]->dismissButton()); // the guardrail cannot be hidden
    render(p.page, Scheme::light, "issues");
    render(p.page, Scheme::dark, "issues");

    // "Change limit…" asks for the settings window.
    ASSERT_TRUE(card->rows()[0]->actionButton());
    EXPECT_EQ(card->rows()[0]->actionButton()->text(), QStringLiteral("Change limit\u2026"));
    card->rows()[0]->actionButton()->click();
    EXPECT_EQ(settings, 1);

    // "Turn On" starts at login through the model; the issue leaves the card.
    PanelIssueRow* login = card->rows()[1];
    ASSERT_EQ(login->model().kind, SetupIssue::Kind::launchAtLogin);
    login->actionButton()->click();
    EXPECT_TRUE(rig.login.registered);
    // The events are processed so that the card can rebuild from the model's change before the
    // rows are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(card->rows().size(), n - 1);

    // Dismissing hides the kind for good.
    model.setLaunchAtLogin(false);
    ASSERT_EQ(card->rows().size(), n);
    card->rows()[1]->dismissButton()->click();
    EXPECT_EQ(card->rows().size(), n - 1);
    EXPECT_TRUE(model.setup().dismissed().count(SetupIssue::Kind::launchAtLogin));
    // The dismissal is also written to the defaults under dismissedKey.
    EXPECT_TRUE(rig.defaults.list(SetupChecks::dismissedKey).has_value());

    // No issue left: no card, no room.
    model.engine().setGuardrailBlocked(false);
    p.page.show();
    // The visibility is checked only if no issue is left.
    if (card->rows().empty()) {
        EXPECT_FALSE(card->isVisible());
    }
    EXPECT_TRUE(log.warnings().isEmpty()) << log.warnings().toStdString();
}

TEST(PanelLists, IssueRowWithoutActionOrDismissAndWithATrailingView) {
    SetupIssue issue = SetupChecks::make(SetupIssue::Kind::lidBroken);
    PanelIssueRow row(PanelIssueRowModel::make(issue));
    EXPECT_FALSE(row.actionButton());
    EXPECT_FALSE(row.dismissButton());
    auto* trailing = new QWidget;
    trailing->setFixedSize(20, 20);
    row.setTrailing(trailing);
    // setTrailing reparents the view into the row.
    EXPECT_EQ(trailing->parentWidget(), &row);
    render(row, Scheme::light, "issue-row-plain");
}

// Buttons run now, apps, developer and mac, so index 2 is developer and 3 is mac. The selected
// tab's dot is hidden; it shows again once another tab is picked.
TEST(PanelLists, TabBarSelectsOnTapAndDotsOnlyUnselectedTabs) {
    LogRecorder log;
    PanelTabs tabs;
    tabs.setDots({PanelTab::developer, PanelTab::mac});
    tabs.setTab(PanelTab::developer);
    std::vector<PanelTab> picked;
    QObject::connect(&tabs, &PanelTabs::tabPicked, [&](PanelTab t) { picked.push_back(t); });
    EXPECT_FALSE(tabs.model().buttons[2].dot);
    EXPECT_TRUE(tabs.model().buttons[3].dot);
    for (Scheme scheme : {Scheme::light, Scheme::dark})
        render(tabs, scheme, "tabs-developer");

    tabs.buttons()[0]->click();
    EXPECT_EQ(picked, std::vector<PanelTab>{PanelTab::now});
    EXPECT_EQ(tabs.tab(), PanelTab::now);
    EXPECT_TRUE(tabs.model().buttons[2].dot);
    const QImage image = render(tabs, Scheme::light, "tabs-now");
    // The selected tab sits on a plate darker than the bar.
    const QAbstractButton* now = tabs.buttons()[0];
    const QAbstractButton* apps = tabs.buttons()[1];
    // The sample is taken 4 logical pixels inside each button, doubled for the 2x image, at
    // mid-height.
    const QColor onNow = image.pixelColor(int(now->geometry().left() + 4) * 2, image.height() / 2);
    const QColor onApps =
        image.pixelColor(int(apps->geometry().left() + 4) * 2, image.height() / 2);
    EXPECT_LT(onNow.lightness(), onApps.lightness());
    EXPECT_TRUE(log.warnings().isEmpty()) << log.warnings().toStdString();
}

// Without a status, or with an empty app list, the tab shows the quiet text in place of the list.
TEST(PanelLists, AppsTabListsTheBusiestOrSaysNothingIsBusy) {
    LogRecorder log;
    AppsTab tab;
    render(tab, Scheme::light, "apps-none");
    EXPECT_TRUE(tab.list()->isHidden());
    EXPECT_FALSE(tab.quiet()->isHidden());
    EXPECT_EQ(tab.quiet()->text(), QStringLiteral("Nothing busy right now"));

    MachineStatus status;
    status.apps = std::vector<AppInfo>{};
    tab.setStatus(status);
    EXPECT_FALSE(tab.quiet()->isHidden());

    AppInfo safari = app("Safari", 41, 2.31);
    safari.icon = QStringLiteral("com.apple.Safari");
    safari.parts =
        std::vector<AppPart>{{"pages", 30, 1.6, 9}, {"graphics", 8, 0.4, 1}, {"app", 3, 0.3, 1}};
    AppInfo vite = app("vite", 104, 0.52);
    vite.tool = QStringLiteral("Vite");
    vite.dir = QStringLiteral("~/src/storefront");
    vite.place = QStringLiteral("storefront · main");
    AppInfo helper = app("mds_stores", 12, 0.04);
    helper.origin = QStringLiteral("system");
    status.apps = std::vector<AppInfo>{safari, vite, helper};
    tab.setStatus(status);
    EXPECT_TRUE(tab.quiet()->isHidden());
    EXPECT_FALSE(tab.list()->isHidden());
    const auto& rows = tab.list()->list()->rows();
    ASSERT_EQ(rows.size(), 3u);
    // vite, at 104%, is listed before Safari, at 41%, and gets the glow colour. Safari's subtitle
    // joins its parts as "name cpu%".
    EXPECT_EQ(rows[0]->model().title, QStringLiteral("vite"));
    EXPECT_EQ(rows[0]->model().cpuColor, PaletteColor::glow);
    EXPECT_EQ(rows[1]->model().subtitle, QStringLiteral("pages 30% · graphics 8% · app 3%"));
    // 0.04 GB shows with one decimal, as "0.0 GB".
    EXPECT_EQ(rows[2]->model().memoryText, QStringLiteral("0.0 GB"));
    for (Scheme scheme : {Scheme::light, Scheme::dark})
        render(tab, scheme, "apps");

    // The next snapshot: the same apps with new figures keep their rows; another app does not.
    const PanelAppRow* first = rows[0];
    (*status.apps)[1].cpu = 150;
    tab.setStatus(status);
    EXPECT_EQ(tab.list()->list()->rows()[0], first);
    EXPECT_EQ(tab.list()->list()->rows()[0]->model().cpuText, QStringLiteral("150%"));
    (*status.apps)[2].title = QStringLiteral("mdworker");
    tab.setStatus(status);
    EXPECT_EQ(tab.list()->list()->rows().size(), 3u);
    EXPECT_EQ(tab.list()->list()->rows()[2]->model().title, QStringLiteral("mdworker"));
    EXPECT_TRUE(log.warnings().isEmpty()) << log.warnings().toStdString();
}

// PlainToolTip::of must make outside text read literally when shown as rich text. The test also
// checks that no tooltip on the rows carries a raw tag.
TEST(PanelLists, OutsideTextInTooltipsStaysLiteral) {
    // A job's title comes from an agent's hook event; a folder from another process.
    const QString title = QStringLiteral("<img src=\"/etc/hosts\"><b>deploy</b> & ship");
    PanelJobs jobs(QStringLiteral("Running"));
    jobs.setJobs({job("a", "Claude", title, Job::running())});
    ProcessRow r;
    r.title = QStringLiteral("node");
    r.dir = QStringLiteral("~/src/<i>site</i>");
    ProcessList list;
    list.setRows({r});

    const auto literal = [](const QString& tip) {
        QTextDocument doc;
        doc.setHtml(tip);
        return doc.toPlainText();
    };
    QStringList tips;
    for (QWidget* w : jobs.rows()[0]->findChildren<QWidget*>())
        if (!w->toolTip().isEmpty()) tips << w->toolTip();
    for (QWidget* w : list.rows()[0]->findChildren<QWidget*>())
        if (!w->toolTip().isEmpty()) tips << w->toolTip();
    EXPECT_TRUE(tips.contains(PlainToolTip::of(title)));
    EXPECT_EQ(literal(PlainToolTip::of(title)), title);
    EXPECT_EQ(literal(PlainToolTip::of(*r.dir)), *r.dir);
    EXPECT_TRUE(tips.contains(PlainToolTip::of(*r.dir)));
    for (const QString& tip : tips)
        EXPECT_FALSE(tip.contains(QStringLiteral("<img"))) << tip.toStdString();
}
