// The explainers against a fake model: the path of one question from no entry to its result,
// one request at a time, the time limit, callers that go away, retries and the two shared
// explainers on this system.

#include "explain/Explainer.h"
#include "explain/Explainers.h"
#include "explain/ExplanationCopy.h"
#include "explain/HeatQuestion.h"
#include "explain/ModelRequest.h"
#include "explain/ProcessQuestion.h"
#include "platform/fake/FakeLanguageModel.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <QJsonObject>
#include <QThreadPool>

using namespace std::chrono_literals;
using platform::FakeLanguageModel;
using Availability = platform::LanguageModel::Availability;
using Behaviour = FakeLanguageModel::Behaviour;

namespace {

// Runs Explainer<ProcessQuestion> and Explainer<HeatQuestion> against the installed
// FakeLanguageModel, whose behaviour, reply, availability and hold/release each test sets before
// calling explain() or retry(). A question's entry starts empty, becomes thinking, then ends as an
// answer, failed or unavailable; record() appends each state seen on answersChanged so the whole
// path can be compared as a list. The model answers on ModelRequest's pool rather than on the
// calling thread, so settles() waits for inFlight() to drop before any result is read. The last
// two tests use the process-wide Explainers and ExplanationCopy, with no model installed.
QJsonObject processReply(const QString& what = QStringLiteral("A web browser."),
                         const QString& why = QStringLiteral("Many tabs."), bool sure = true) {
    return {{"what", what}, {"why", why}, {"sure", sure}};
}

ProcessQuestion question(const QString& name = QStringLiteral("Safari"),
                         std::optional<int64_t> cpu = 40) {
    ProcessQuestion q;
    q.name = name;
    q.bundleID = QStringLiteral("com.apple.Safari");
    q.cpu = cpu;
    q.gb = 1.5;
    return q;
}

class ExplainerTest : public ::testing::Test {
protected:
    ExplainerTest() {
        platform::LanguageModel::install(&model);
        // A reply every process question can parse, so a test that needs a failure must change it.
        model.setReply(processReply());
    }
    ~ExplainerTest() override {
        // Closed and drained before uninstalling, so no request started by a test still runs once
        // the model is gone.
        model.close();
        ModelRequest::pool().waitForDone();
        platform::LanguageModel::install(nullptr);
    }

    // Every state the question passed through, as its entry's case (or "none").
    void record(const ProcessQuestion& q) {
        // q is copied into the slot, and the entry is read on every emit, so only states after
        // this call are recorded.
        QObject::connect(&explainer, &ExplainerBase::answersChanged, [this, q] {
            const auto e = explainer.answer(q);
            seen << (!e                ? "none"
                     : e->isThinking() ? "thinking"
                     : e->isFailed()   ? "failed"
                     : e->asAnswer()   ? "answer"
                                       : "unavailable");
        });
    }
    // True once the question has nothing running; the wait gives up after ms milliseconds.
    bool settles(const ProcessQuestion& q, int ms = 5000) {
        return waitUntil([&] { return !explainer.inFlight(q); }, ms);
    }

    FakeLanguageModel model; // outlives the explainer and every request it started
    Explainer<ProcessQuestion> explainer;
    QStringList seen;
};

} // namespace

TEST_F(ExplainerTest, AnAnswerIsAskedOnceAndStays) {
    const ProcessQuestion q = question();
    record(q);
    explainer.explain(q);
    // explain() stores thinking before it returns, ahead of any answer.
    EXPECT_EQ(explainer.answer(q), Explanation::thinking());
    ASSERT_TRUE(settles(q));
    EXPECT_EQ(explainer.answer(q), Explanation::answer(QStringLiteral("A web browser."),
                                                       QStringLiteral("Many tabs."), true));
    EXPECT_EQ(seen, (QStringList{"thinking", "answer"}));

    // The request carried the question's instructions, facts and record type.
    ASSERT_EQ(model.calls(), 1);
    const auto request = model.requests().front();
    EXPECT_EQ(request.instructions, ProcessQuestion::instructions());
    EXPECT_EQ(request.prompt, q.facts());
    EXPECT_EQ(request.schema, ProcessQuestion::answerSchema());
    // Process questions also ask for the record type to be written into the prompt.
    EXPECT_TRUE(request.includeSchemaInPrompt);

    // With an answer stored, explain() asks nothing more.
    explainer.explain(q);
    EXPECT_EQ(model.calls(), 1);

    // Another CPU reading is another question.
    const ProcessQuestion busier = question(QStringLiteral("Safari"), 90);
    explainer.explain(busier);
    ASSERT_TRUE(settles(busier));
    EXPECT_EQ(model.calls(), 2);
    // One entry per question: 40% and 90% Safari.
    EXPECT_EQ(explainer.answers().size(), 2u);
}

TEST_F(ExplainerTest, UnavailableModelGivesTheReasonsText) {
    const struct {
        Availability reason;
        const char* process;
    } cases[] = {
        {Availability::deviceNotEligible, "This device doesn't support Apple Intelligence."},
        {Availability::notEnabled, "Turn on Apple Intelligence in Settings to use this."},
        {Availability::modelNotReady,
         "Apple Intelligence is still getting ready. Try again in a bit."},
        {Availability::otherReason, "Apple Intelligence isn't available right now."},
    };
    Explainer<HeatQuestion> heat;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.process);
        model.setAvailability(c.reason);
        // A new name each round, so each case starts with no entry.
        const ProcessQuestion q = question(QStringLiteral("p%1").arg(++n));
        explainer.explain(q);
        ASSERT_TRUE(settles(q));
        EXPECT_EQ(explainer.answer(q), Explanation::unavailable(QString::fromUtf8(c.process)));
        // The appended number makes each heat question new as well.
        const HeatQuestion h(QStringLiteral("Memory pressure: normal.%1").arg(n));
        heat.explain(h);
        ASSERT_TRUE(waitUntil([&] { return !heat.inFlight(h); }));
        // Heat questions get this one text for every reason; only process questions carry a text
        // per reason.
        EXPECT_EQ(heat.answer(h), Explanation::unavailable(QStringLiteral(
                                      "Apple Intelligence isn't available right now.")));
        // Unavailable stands until a retry.
        explainer.explain(q);
    }
    EXPECT_EQ(model.calls(), 0);
    EXPECT_EQ(model.availabilityReads(), 8);
}

TEST_F(ExplainerTest, FailuresAreStoredAndAskedAgain) {
    const struct {
        const char* name;
        Behaviour behaviour;
        std::optional<QJsonObject> reply;
    } cases[] = {
        {"generation fails", Behaviour::fail, processReply()},
        {"the model throws", Behaviour::throws, processReply()},
        {"nothing comes back", Behaviour::answer, std::nullopt},
        {"a record missing a text", Behaviour::answer, QJsonObject{{"what", "x"}, {"sure", true}}},
        {"a flag that is not a Boolean", Behaviour::answer,
         QJsonObject{{"what", "x"}, {"why", "y"}, {"sure", "yes"}}},
    };
    int calls = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model.setBehaviour(c.behaviour);
        model.setReply(c.reply);
        // The case name makes each question new, so its first explain() calls the model.
        const ProcessQuestion q = question(QString::fromLatin1(c.name));
        explainer.explain(q);
        ASSERT_TRUE(settles(q));
        // No reply, a record missing "why", and a "sure" that is not a Boolean all end the same as
        // a generation failure.
        EXPECT_EQ(explainer.answer(q), Explanation::failed());

        // A failed question is asked afresh on the next explain.
        model.setBehaviour(Behaviour::answer);
        model.setReply(processReply());
        explainer.explain(q);
        // A failed entry does not stand: the next explain() goes back to thinking at once.
        EXPECT_EQ(explainer.answer(q), Explanation::thinking());
        ASSERT_TRUE(settles(q));
        EXPECT_TRUE(explainer.answer(q)->asAnswer());
        // Each case costs two calls: the failure and the retry that answers.
        calls += 2;
        EXPECT_EQ(model.calls(), calls);
    }
}

TEST_F(ExplainerTest, OneRequestPerQuestionWhileItRuns) {
    // Requests stay running until release(), so all three calls below meet a request still in
    // flight.
    model.hold();
    const ProcessQuestion q = question();
    QObject firstView, secondView;
    explainer.explain(q, &firstView);
    explainer.explain(q, &secondView);
    // Two views and one call with no view still share one request.
    explainer.explain(q);
    ASSERT_TRUE(waitUntil([&] { return model.running() == 1; }));
    EXPECT_EQ(model.calls(), 1);
    EXPECT_EQ(explainer.answer(q), Explanation::thinking());
    model.release();
    ASSERT_TRUE(settles(q));
    EXPECT_TRUE(explainer.answer(q)->asAnswer());
    EXPECT_EQ(model.calls(), 1);
}

TEST_F(ExplainerTest, TheTimeLimitStoresFailed) {
    // 50 ms is far below settles()' wait, so only the time limit can end these requests.
    explainer.setTimeout(50ms);
    for (Behaviour behaviour : {Behaviour::neverAnswers, Behaviour::ignoresCancel}) {
        SCOPED_TRACE(int(behaviour));
        model.setBehaviour(behaviour);
        const ProcessQuestion q = question(QStringLiteral("hung %1").arg(int(behaviour)));
        explainer.explain(q);
        ASSERT_TRUE(waitUntil([&] { return model.running() == 1; }));
        ASSERT_TRUE(settles(q));
        EXPECT_EQ(explainer.answer(q), Explanation::failed());
        if (behaviour == Behaviour::neverAnswers) {
            // The request was told to stop, and did.
            ASSERT_TRUE(waitUntil([&] { return model.running() == 0; }));
            EXPECT_EQ(model.sawCancel(), 1);
        } else {
            // A request that ignores the stop still runs; its late answer is dropped.
            EXPECT_EQ(model.running(), 1);
            model.release();
            ASSERT_TRUE(waitUntil([&] { return model.running() == 0; }));
            // Lets the late result reach the explainer, so the check below proves it was dropped
            // and not merely undelivered.
            QCoreApplication::processEvents();
            EXPECT_EQ(explainer.answer(q), Explanation::failed());
        }
        // The next explain asks again.
        model.setBehaviour(Behaviour::answer);
        // A failed entry from the time limit is asked afresh like any other failure.
        explainer.explain(q);
        ASSERT_TRUE(settles(q));
        EXPECT_TRUE(explainer.answer(q)->asAnswer());
    }
}

TEST_F(ExplainerTest, ACallerThatGoesAwayLeavesNoEntry) {
    model.setBehaviour(Behaviour::neverAnswers);
    const ProcessQuestion q = question();
    {
        QObject popover;
        // The only caller is this popover, and the request never answers.
        explainer.explain(q, &popover);
        ASSERT_TRUE(waitUntil([&] { return model.running() == 1; }));
        // Recording starts after the request began, so the first state seen is the removal when
        // the popover dies.
        record(q);
    }
    // The popover's destruction removed the entry and stopped its request.
    EXPECT_FALSE(explainer.answer(q));
    EXPECT_FALSE(explainer.inFlight(q));
    EXPECT_EQ(seen, QStringList{"none"});
    ASSERT_TRUE(waitUntil([&] { return model.running() == 0; }));
    EXPECT_EQ(model.sawCancel(), 1);

    // A result that came before the caller went away is kept.
    model.setBehaviour(Behaviour::answer);
    {
        QObject popover;
        explainer.explain(q, &popover);
        // Settled while the popover still exists, so the answer is stored before it goes away.
        ASSERT_TRUE(settles(q));
    }
    EXPECT_TRUE(explainer.answer(q)->asAnswer());
}

TEST_F(ExplainerTest, RetryAsksAgainEvenWhileARequestRuns) {
    const ProcessQuestion q = question();
    explainer.explain(q);
    ASSERT_TRUE(settles(q));
    model.setReply(processReply(QStringLiteral("Second.")));
    // Recording after the first answer shows what retry() does: it drops the entry, then starts
    // over from thinking.
    record(q);
    explainer.retry(q);
    EXPECT_EQ(explainer.answer(q), Explanation::thinking());
    ASSERT_TRUE(settles(q));
    EXPECT_EQ(explainer.answer(q)->asAnswer()->what, "Second.");
    EXPECT_EQ(seen, (QStringList{"none", "thinking", "answer"}));
    EXPECT_EQ(model.calls(), 2);

    // A retry while a request runs starts a second one; each stores its result.
    model.hold();
    const ProcessQuestion r = question(QStringLiteral("Mail"));
    explainer.explain(r);
    ASSERT_TRUE(waitUntil([&] { return model.running() == 1; }));
    // A retry does not wait for the running request; it starts its own, hence two running.
    explainer.retry(r);
    ASSERT_TRUE(waitUntil([&] { return model.running() == 2; }));
    model.release();
    ASSERT_TRUE(waitUntil([&] { return model.running() == 0; }));
    ASSERT_TRUE(waitUntil([&] { return explainer.answer(r) && explainer.answer(r)->asAnswer(); }));
    // 2 calls before plus 2 for Mail.
    EXPECT_EQ(model.calls(), 4);

    // A retry belongs to no view: it is not abandoned with one.
    model.hold();
    {
        QObject popover;
        // The popover dies at once, which abandons the request it started.
        explainer.explain(question(QStringLiteral("Notes")), &popover);
    }
    // The retry's request has no view, so it runs on and stores its answer.
    explainer.retry(question(QStringLiteral("Notes")));
    model.release();
    ASSERT_TRUE(settles(question(QStringLiteral("Notes"))));
    ASSERT_TRUE(waitUntil([&] { return model.running() == 0; }));
    EXPECT_TRUE(explainer.answer(question(QStringLiteral("Notes")))->asAnswer());
}

TEST_F(ExplainerTest, WithoutAModelFacilityNothingIsAsked) {
    // No model facility: explain() ends at once without reading availability or calling the model.
    model.setSupported(false);
    const ProcessQuestion q = question();
    record(q);
    explainer.explain(q);
    EXPECT_EQ(explainer.answer(q),
              Explanation::unavailable(QStringLiteral("Needs an on-device language model, which this system doesn't have.")));
    EXPECT_FALSE(explainer.inFlight(q));
    // Thinking is still announced before the immediate unavailable result.
    EXPECT_EQ(seen, (QStringList{"thinking", "unavailable"}));
    EXPECT_EQ(model.availabilityReads(), 0);
    EXPECT_EQ(model.calls(), 0);
}

TEST_F(ExplainerTest, HeatAnswersMapCauseAndAction) {
    Explainer<HeatQuestion> heat;
    model.setReply(QJsonObject{
        {"cause", "ffmpeg is encoding."}, {"action", "Let it finish."}, {"sure", false}});
    const HeatQuestion h(QStringLiteral("Memory pressure: normal."));
    heat.explain(h);
    ASSERT_TRUE(waitUntil([&] { return !heat.inFlight(h); }));
    EXPECT_EQ(heat.answer(h), Explanation::answer(QStringLiteral("ffmpeg is encoding."),
                                                  QStringLiteral("Let it finish."), false));
    const auto request = model.requests().back();
    EXPECT_EQ(request.prompt, h.facts);
    EXPECT_EQ(request.instructions, HeatQuestion::instructions());
    // The heat record type has three fields: cause, action and sure.
    EXPECT_EQ(request.schema.properties.size(), 3u);
}

TEST(ExplainersTest, SharedOnThisSystemAndUnavailable) {
    // The real facility of this system: no model, so every question ends at once.
    Explainer<ProcessQuestion>& shared = Explainers::process();
    // Both calls return the same object.
    EXPECT_EQ(&shared, &Explainers::process());
    const ProcessQuestion q = question(QStringLiteral("shared-test"));
    shared.explain(q);
    // With no model on this system, the result is there as soon as explain() returns.
    EXPECT_EQ(shared.answer(q),
              Explanation::unavailable(QStringLiteral("Needs an on-device language model, which this system doesn't have.")));
    Explainers::heat().explain(HeatQuestion(QStringLiteral("x")));
    EXPECT_TRUE(Explainers::heat().answer(HeatQuestion(QStringLiteral("x")))->asUnavailable());
}

TEST(ExplanationCopyTest, LabelsOfBothPopovers) {
    ProcessQuestion q = question();
    const ExplanationCopy process = ExplanationCopy::process(q);
    EXPECT_EQ(process.whatTitle, "What it is");
    EXPECT_EQ(process.whyTitle, "Why it's busy");
    // Only the process copy has an extra section, holding the question's quit advice.
    ASSERT_TRUE(process.extra);
    EXPECT_EQ(process.extra->title, "Can you quit it?");
    EXPECT_EQ(process.extra->body, q.quitAdvice());
    EXPECT_EQ(process.sureNote, "Apple Intelligence, on this Mac. It can be wrong.");
    EXPECT_EQ(process.unsureNote,
              "Apple Intelligence isn't sure about this one. Treat it as a guess.");

    const ExplanationCopy heat = ExplanationCopy::heat();
    EXPECT_EQ(heat.whatTitle, "What's heating it");
    EXPECT_EQ(heat.whyTitle, "What you can do");
    EXPECT_FALSE(heat.extra);
    EXPECT_EQ(heat.sureNote,
              "Apple Intelligence, on this Mac, from what the Mac reports. It can be wrong.");
    EXPECT_EQ(heat.unsureNote, "Nothing clearly stands out. Treat this as a guess.");
}
