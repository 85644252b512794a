// The Now tab's attention card fed by a real diagnosis engine over a fake monitor: the card
// shows the engine's sentence with the culprit's logo and the "+n" of the setup problems;
// Dismiss clears the engine and the first problem takes the card. Then the tab's blocks over a
// snapshot, and the pictures of both cards.

#include "ui/panel/NowTab.h"
#include "app/SetupChecks.h"
#include "AppRig.h"
#include "explain/DiagnosisEngine.h"
#include "explain/ModelRequest.h"
#include "LogRecorder.h"
#include "platform/fake/FakeLanguageModel.h"
#include "ui/panel/PanelAttention.h"
#include "ui/panel/PanelIssueRow.h"
#include "ui/panel/PanelJobs.h"
#include "ui/panel/PanelLink.h"
#include "ui/panel/PanelUsing.h"
#include "ui/panel/PanelVitalsStrip.h"
#include "ui/panel/SymbolButton.h"
#include "ui/panel/Theme.h"
#include "ui/WidgetImage.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QThreadPool>

namespace {

const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

void save(QWidget& widget, Scheme scheme, const QString& name) {
    Theme::apply(&widget, scheme);
    widget.setAutoFillBackground(true);
    WidgetImage::settle(&widget);
    widget.resize(312, widget.heightForWidth(312) > 0 ? widget.heightForWidth(312)
                                                      : widget.sizeHint().height());
    const QImage image = WidgetImage::render(&widget, 2);
    EXPECT_FALSE(image.isNull());
    if (const QString dir = qEnvironmentVariable("TOLVENOR_RENDER_DIR"); !dir.isEmpty()) {
        QDir().mkpath(dir);
        image.save(dir + "/" + name + (scheme == Scheme::dark ? "-dark" : "-light") + ".png");
    }
}

// A diagnosis engine whose monitor, watcher and clock the test sets; the language model is
// not available, so a diagnosis takes the fixed sentence at once.
struct Diagnosis {
    Diagnosis() {
        platform::LanguageModel::install(&model);
        model.setSupported(false);
        DiagnosisEngine::Sources s;
        s.sustainedName = [this] { return name; };
        s.sustainedSince = [] { return std::optional(t0); };
        s.top = [this] { return std::vector<ProcessMonitor::Sample>{{name.value_or(""), 97.3}}; };
        s.agentMatches = [] { return QStringList(); };
        engine = std::make_unique<DiagnosisEngine>(s, [this] { return now; });
    }
    ~Diagnosis() {
        engine.reset();
        model.close();
        ModelRequest::pool().waitForDone();
        platform::LanguageModel::install(nullptr);
    }
    // `busy` has kept the CPU busy for the whole window.
    void catchBusy(const QString& busy) {
        name = busy;
        now = t0.addSecs(90);
        engine->evaluate();
    }

    platform::FakeLanguageModel model;
    std::optional<QString> name;
    QDateTime now = t0;
    std::unique_ptr<DiagnosisEngine> engine;
};

} // namespace

TEST(NowTab, DiagnosisCardThenDismissHandsTheCardToTheFirstIssue) {
    LogRecorder log;
    AppRig rig;
    Diagnosis diagnosis;
    rig.model->setup().fixture(SetupChecks::NotificationStatus::denied,
                               SetupChecks::LoginItemStatus::notRegistered);
    const std::vector<SetupIssue> issues = rig.model->setup().issues(*rig.model, false);
    ASSERT_GE(issues.size(), 2u);
    const QString n = QString::number(issues.size());

    PanelAttention card;
    std::vector<PanelTab> picked;
    QObject::connect(&card, &PanelAttention::tabPicked, [&](PanelTab t) { picked.push_back(t); });
    card.attach(*rig.model, *diagnosis.engine);
    card.show(); // the card follows the diagnosis while it is on screen
    EXPECT_EQ(card.model().card, PanelAttentionModel::Card::issue); // no diagnosis yet

    diagnosis.catchBusy("node");
    ASSERT_TRUE(diagnosis.engine->activeSentence());
    EXPECT_EQ(card.model().card, PanelAttentionModel::Card::diagnosis);
    EXPECT_EQ(card.model().sentence, *diagnosis.engine->activeSentence());
    EXPECT_EQ(card.model().logoKind, QStringLiteral("Node"));
    ASSERT_NE(card.moreLink(), nullptr);
    EXPECT_EQ(card.moreLink()->text(), "+" + n);
    EXPECT_EQ(card.moreLink()->toolTip(), n + " more under Computer");
    EXPECT_EQ(card.dismissButton()->toolTip(), "Dismiss");
    for (Scheme scheme : {Scheme::light, Scheme::dark})
        save(card, scheme, "attention-diagnosis");

    card.dismissButton()->click();
    EXPECT_FALSE(diagnosis.engine->activeName());
    EXPECT_FALSE(diagnosis.engine->activeSentence());
    EXPECT_EQ(diagnosis.engine->notifiedNames(), std::set<QString>{"node"}); // not named again
    EXPECT_EQ(card.model().card, PanelAttentionModel::Card::issue);
    ASSERT_NE(card.issueRow(), nullptr);
    EXPECT_EQ(card.issueRow()->model().kind, issues.front().kind);
    ASSERT_NE(card.moreLink(), nullptr);
    EXPECT_EQ(card.moreLink()->text(), QStringLiteral("+%1").arg(issues.size() - 1));
    card.moreLink()->click();
    EXPECT_EQ(picked, std::vector<PanelTab>{PanelTab::mac});
    for (Scheme scheme : {Scheme::light, Scheme::dark})
        save(card, scheme, "attention-issue");
    EXPECT_TRUE(log.warnings().isEmpty()) << log.warnings().toStdString();
}

TEST(NowTab, BlocksFollowTheSnapshot) {
    AppRig rig;
    Diagnosis diagnosis;
    NowTab tab;
    std::vector<PanelTab> picked;
    QObject::connect(&tab, &NowTab::tabPicked, [&](PanelTab t) { picked.push_back(t); });
    tab.attach(*rig.model, *diagnosis.engine);
    // Before the first snapshot: no vitals, no apps block and no link; no job waits.
    EXPECT_TRUE(tab.vitals()->isHidden());
    EXPECT_TRUE(tab.apps()->isHidden());
    EXPECT_TRUE(tab.allApps()->isHidden());
    EXPECT_TRUE(tab.waiting()->isHidden());

    MachineStatus status = rig.model->statusPayload();
    std::vector<AppInfo> apps;
    for (const char* title : {"Safari", "Xcode", "Slack", "Music"}) {
        AppInfo app;
        app.title = title;
        app.lead = title;
        app.cpu = 10;
        app.gb = 1;
        app.procs = 1;
        apps.push_back(app);
    }
    status.apps = std::vector<AppInfo>(apps.begin(), apps.begin() + 3);
    tab.setStatus(status);
    EXPECT_FALSE(tab.vitals()->isHidden());
    EXPECT_EQ(tab.vitals()->status(), status);
    EXPECT_FALSE(tab.apps()->isHidden());
    EXPECT_EQ(tab.apps()->model().rows.size(), 3u);
    EXPECT_TRUE(tab.allApps()->isHidden());

    status.apps = apps;
    tab.setStatus(status);
    EXPECT_EQ(tab.apps()->model().rows.size(), 3u);
    EXPECT_FALSE(tab.allApps()->isHidden());
    EXPECT_EQ(tab.allApps()->text(), "All 4 apps");
    tab.allApps()->click();
    EXPECT_EQ(picked, std::vector<PanelTab>{PanelTab::apps});

    diagnosis.catchBusy("esbuild");
    for (Scheme scheme : {Scheme::light, Scheme::dark})
        save(tab, scheme, "now-tab");
}
