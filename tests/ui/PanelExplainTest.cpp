// The explanation popover: what it shows for each entry of its question, its two headers, and
// the "?" of an app row against a fake on-device model: asking, answering, failing, retrying
// after the popover closed, and no button where there is no model.

#include "ui/panel/PanelExplain.h"
#include "explain/Explainers.h"
#include "explain/ModelRequest.h"
#include "LogRecorder.h"
#include "platform/fake/FakeLanguageModel.h"
#include "record/CauseInfo.h"
#include "support/WaitUntil.h"
#include "ui/panel/ExplainPopover.h"
#include "ui/panel/PanelAppRow.h"
#include "ui/panel/PanelButton.h"
#include "ui/panel/PanelHeatHeader.h"
#include "ui/panel/PanelProcessHeader.h"
#include "ui/panel/ProcessExplainButton.h"
#include "ui/panel/ProcessList.h"
#include "ui/panel/Theme.h"
#include "ui/WidgetImage.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QJsonObject>
#include <QLabel>
#include <QThreadPool>

using platform::FakeLanguageModel;
using State = PanelExplainModel::State;

namespace {

// The widget is rendered at twice its size on every run, so drawing problems reach the log and the
// LogRecorder checks even without TOLVENOR_RENDER_DIR. The picture is written only when that
// variable names a folder.
void save(QWidget& widget, Scheme scheme, const QString& name) {
    Theme::apply(&widget, scheme);
    widget.setAutoFillBackground(true);
    const QImage image = WidgetImage::render(&widget, 2);
    const QString dir = qEnvironmentVariable("TOLVENOR_RENDER_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    image.save(dir + "/" + name + (scheme == Scheme::dark ? "-dark" : "-light") + ".png");
}

// A row whose icon is derived from its title. Each test passes its own title (Tunes-a, Tunes-b,
// …), so the shared process explainer, which keeps answers per question, never hands one test
// another test's answer.
ProcessRow row(const QString& title) {
    ProcessRow r;
    r.title = title;
    r.icon = QStringLiteral("com.example.") + title;
    r.cpu = 64;
    r.gb = 1.2;
    r.procs = 3;
    return r;
}

// The JSON the fake model answers with. `sure` decides whether the note sounds confident or warns
// that the answer is a guess.
QJsonObject reply(bool sure = true) {
    return {{"what", "A music player that streams songs and podcasts over the network, and "
                     "keeps a cache of what you played on the disk."},
            {"why", "It decodes audio and refreshes its window while it plays."},
            {"sure", sure}};
}

// A fake model that the shared explainers ask; closed and drained before it goes.
class PanelExplainTest : public ::testing::Test {
protected:
    // The fake model is installed before any explainer asks, and it answers with a confident reply
    // unless a test changes that.
    PanelExplainTest() {
        platform::LanguageModel::install(&model);
        model.setReply(reply());
    }
    // Teardown runs in this order so that nothing outlives the fake model. Closing it first ends
    // its held requests, waiting on the request pool finishes them, and processing events delivers
    // their results. Only then is the model uninstalled, before the member itself is destroyed.
    ~PanelExplainTest() override {
        model.close();
        ModelRequest::pool().waitForDone();
        QCoreApplication::processEvents();
        platform::LanguageModel::install(nullptr);
    }

    // A list of one row whose "?" is pressed; the popover that opened.
    ExplainPopover* open(ProcessList& list, const ProcessRow& r) {
        // setRows replaces the whole list. A row gets no "?" button when there is no usable model,
        // and then there is no popover to return.
        list.setRows({r});
        ProcessExplainButton* button = list.rows().at(0)->explainButton();
        if (!button) return nullptr;
        button->click();
        return button->popover();
    }

    FakeLanguageModel model;
    LogRecorder log;
};

} // namespace

// An unasked question and one in flight both show the asking state.
TEST(PanelExplainModel, EachEntryHasItsState) {
    ProcessQuestion q;
    q.name = QStringLiteral("Spotify");
    q.bundleID = QStringLiteral("com.spotify.client");
    const ExplanationCopy process = ExplanationCopy::process(q);
    const ExplanationCopy heat = ExplanationCopy::heat();

    EXPECT_EQ(PanelExplainModel::make(std::nullopt, process).state, State::asking);
    const PanelExplainModel thinking = PanelExplainModel::make(Explanation::thinking(), process);
    EXPECT_EQ(thinking.state, State::asking);
    EXPECT_EQ(thinking.askingText, QStringLiteral("Asking Apple Intelligence\u2026"));

    // A confident answer to a process question gets three sections, with the quit advice from the
    // question last, and a note in moonText.
    const PanelExplainModel sure =
        PanelExplainModel::make(Explanation::answer("what", "why", true), process);
    EXPECT_EQ(sure.state, State::answer);
    ASSERT_EQ(sure.sections.size(), 3u); // the extra section last
    EXPECT_EQ(sure.sections[0], (PanelExplainModel::Section{"What it is", "what"}));
    EXPECT_EQ(sure.sections[1], (PanelExplainModel::Section{"Why it's busy", "why"}));
    EXPECT_EQ(sure.sections[2].title, QStringLiteral("Can you quit it?"));
    EXPECT_EQ(sure.sections[2].body, q.quitAdvice());
    EXPECT_EQ(sure.note, QStringLiteral("Apple Intelligence, on this Mac. It can be wrong."));
    EXPECT_EQ(sure.noteColor, PaletteColor::moonText);

    // A heat question has no third section. An unsure answer turns the note into a warning
    // coloured glow.
    const PanelExplainModel unsure =
        PanelExplainModel::make(Explanation::answer("what", "why", false), heat);
    ASSERT_EQ(unsure.sections.size(), 2u);
    EXPECT_EQ(unsure.sections[0].title, QStringLiteral("What's heating it"));
    EXPECT_EQ(unsure.note, QStringLiteral("Nothing clearly stands out. Treat this as a guess."));
    EXPECT_EQ(unsure.noteColor, PaletteColor::glow);

    const PanelExplainModel unavailable =
        PanelExplainModel::make(Explanation::unavailable("Not here."), process);
    EXPECT_EQ(unavailable.state, State::unavailable);
    EXPECT_EQ(unavailable.message, QStringLiteral("Not here."));

    const PanelExplainModel failed = PanelExplainModel::make(Explanation::failed(), process);
    EXPECT_EQ(failed.state, State::failed);
    EXPECT_EQ(failed.failedText, QStringLiteral("Apple Intelligence didn't answer."));
    EXPECT_EQ(failed.retryLabel, QStringLiteral("Try Again"));
}

// Without a cause there is only the title. With a cause, the place is taken from `where` when it
// is set, otherwise from the folder, and a logo appears only for a tool spelled exactly as a kind
// of the table.
TEST(PanelHeatHeaderModel, TheCulpritCardShowsWhereItRunsAndALogoOnlyForKnownTools) {
    EXPECT_EQ(PanelHeatHeaderModel::make(std::nullopt).title, QStringLiteral("Why is it warm?"));
    EXPECT_FALSE(PanelHeatHeaderModel::make(std::nullopt).culprit);

    CauseInfo cause;
    cause.name = QStringLiteral("node");
    cause.cores = 2.1;
    cause.reasons = {QStringLiteral("heat")};
    cause.where = QStringLiteral("storefront · main");
    cause.dir = QStringLiteral("~/src/storefront");
    cause.tool = QStringLiteral("Vite");
    auto m = PanelHeatHeaderModel::make(cause);
    ASSERT_TRUE(m.culprit);
    EXPECT_EQ(m.culprit->name, QStringLiteral("node"));
    EXPECT_EQ(m.culprit->place, QStringLiteral("storefront · main"));
    EXPECT_EQ(m.culprit->logo, QStringLiteral("Vite"));
    EXPECT_FALSE(m.culprit->detail.isEmpty());

    cause.where.reset();
    cause.tool = QStringLiteral("vite"); // an alias is not a kind of the table
    m = PanelHeatHeaderModel::make(cause);
    EXPECT_EQ(m.culprit->place, QStringLiteral("~/src/storefront"));
    EXPECT_FALSE(m.culprit->logo);
    cause.dir.reset();
    cause.tool.reset();
    m = PanelHeatHeaderModel::make(cause);
    EXPECT_FALSE(m.culprit->place);
    EXPECT_FALSE(m.culprit->logo);
}

// hold keeps the fake model from answering until release, so the asking state can be seen on both
// the button and the popover.
TEST_F(PanelExplainTest, TheQuestionButtonAsksThenShowsTheThreeSections) {
    model.hold();
    ProcessList list;
    ExplainPopover* popover = open(list, row(QStringLiteral("Tunes-a")));
    ASSERT_TRUE(popover);
    PanelExplain* content = popover->content();
    EXPECT_TRUE(list.rows()[0]->explainButton()->asking());
    EXPECT_EQ(content->model().state, State::asking);
    save(*content, Scheme::light, "explain-asking");

    model.release();
    // The answer arrives from the request pool, so the test polls until the popover shows it.
    ASSERT_TRUE(waitUntil([&] { return content->model().state == State::answer; }));
    ASSERT_EQ(content->model().sections.size(), 3u);
    EXPECT_EQ(content->model().sections[2].title, QStringLiteral("Can you quit it?"));
    // The model's words are plain text that can be selected, never markup.
    const QList<QLabel*> bodies = content->findChildren<QLabel*>();
    ASSERT_FALSE(bodies.isEmpty());
    for (QLabel* body : bodies) {
        EXPECT_EQ(body->textFormat(), Qt::PlainText);
        EXPECT_TRUE(body->textInteractionFlags() & Qt::TextSelectableByMouse);
    }
    for (Scheme scheme : {Scheme::light, Scheme::dark})
        save(*content, scheme, "explain-answer");
    // One question, asked once.
    EXPECT_EQ(model.calls(), 1);

    // Closing the popover ends the button's asking look once the queued events run.
    popover->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(list.rows()[0]->explainButton()->asking());
    EXPECT_TRUE(log.warnings().isEmpty()) << log.warnings().toStdString();
}

// The model is held so that the popover can be closed while its question is still in flight.
TEST_F(PanelExplainTest, ClosingWhileAskingLeavesNoFailureBehind) {
    model.hold();
    ProcessList list;
    const ProcessRow r = row(QStringLiteral("Tunes-b"));
    ExplainPopover* popover = open(list, r);
    ASSERT_TRUE(popover);
    const ProcessQuestion q(r);
    // While held, the shared explainer reports the question as being thought about.
    EXPECT_EQ(Explainers::process().answer(q), Explanation::thinking());
    popover->close();
    ASSERT_TRUE(waitUntil([&] { return !Explainers::process().inFlight(q); }));
    // The abandoned request leaves no failed entry behind, so the next opening asks again instead
    // of showing "didn't answer".
    EXPECT_FALSE(Explainers::process().answer(q)); // asked afresh at the next opening
}

// The first request fails so that Try Again appears. The retry is held, the popover is closed, and
// only then is the model released, which shows that the retry's answer is kept without a popover.
TEST_F(PanelExplainTest, TryAgainAsksAgainAndFinishesAfterThePopoverCloses) {
    model.setBehaviour(FakeLanguageModel::Behaviour::fail);
    ProcessList list;
    const ProcessRow r = row(QStringLiteral("Tunes-c"));
    const ProcessQuestion q(r);
    ExplainPopover* popover = open(list, r);
    ASSERT_TRUE(popover);
    PanelExplain* content = popover->content();
    ASSERT_TRUE(waitUntil([&] { return content->model().state == State::failed; }));
    ASSERT_TRUE(content->retryButton());
    save(*content, Scheme::light, "explain-failed");

    model.setBehaviour(FakeLanguageModel::Behaviour::answer);
    model.hold();
    content->retryButton()->click();
    EXPECT_EQ(content->model().state, State::asking);
    popover->close();
    QCoreApplication::processEvents();
    model.release();
    ASSERT_TRUE(waitUntil([&] {
        const auto e = Explainers::process().answer(q);
        return e && e->asAnswer();
    }));

    // The next opening shows the retry's answer at once, without asking again.
    const int calls = model.calls();
    popover = open(list, r);
    ASSERT_TRUE(popover);
    EXPECT_EQ(popover->content()->model().state, State::answer);
    EXPECT_EQ(model.calls(), calls);
    popover->close();
}

// A model that is present but not turned on gives the unavailable text and no Try Again. An
// unsupported model removes the "?" button altogether.
TEST_F(PanelExplainTest, UnavailableTextAndNoButtonWithoutAModel) {
    model.setAvailability(platform::LanguageModel::Availability::notEnabled);
    ProcessList list;
    ExplainPopover* popover = open(list, row(QStringLiteral("Tunes-d")));
    ASSERT_TRUE(popover);
    ASSERT_TRUE(waitUntil([&] { return popover->content()->model().state == State::unavailable; }));
    EXPECT_EQ(popover->content()->model().message,
              QStringLiteral("Turn on Apple Intelligence in Settings to use this."));
    EXPECT_FALSE(popover->content()->retryButton());
    popover->close();

    model.setSupported(false);
    list.setRows({row(QStringLiteral("Tunes-e"))});
    EXPECT_FALSE(list.rows()[0]->explainButton());
    // Nor with this system's own facility.
    platform::LanguageModel::install(nullptr);
    EXPECT_FALSE(ProcessExplainButton::available());
    // The fake model goes back in place so that the fixture's teardown closes and uninstalls it as
    // in every other test.
    platform::LanguageModel::install(&model);
}

// A long name and a deep folder test wrapping at the popover's inner width, and drawing both
// headers in both schemes must leave no warnings.
TEST(PanelExplainHeaders, DrawInBothSchemes) {
    LogRecorder log;
    ProcessQuestion q;
    q.name = QStringLiteral("com.apple.WebKit.WebContent helper with a very long name that wraps "
                            "onto more than two lines of the popover header");
    q.tool = QStringLiteral("Node");
    PanelProcessHeader process(q);
    process.setFixedWidth(PanelExplain::width - 28);
    CauseInfo cause;
    cause.name = QStringLiteral("node");
    cause.cores = 2.1;
    cause.reasons = {QStringLiteral("heat")};
    cause.tool = QStringLiteral("Vite");
    cause.dir =
        QStringLiteral("~/src/a/very/deep/folder/of/a/project/that/goes/on/and/on/storefront");
    PanelHeatHeader heat(cause);
    heat.setFixedWidth(PanelExplain::width - 28);
    for (Scheme scheme : {Scheme::light, Scheme::dark}) {
        save(process, scheme, "explain-process-header");
        save(heat, scheme, "explain-heat-header");
    }
    EXPECT_TRUE(log.warnings().isEmpty()) << log.warnings().toStdString();
}
