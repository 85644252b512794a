// The diagnosis engine against a fake monitor, watcher, clock and model: when a busy process
// is named, how, and when the name goes again.

#include "explain/DiagnosisEngine.h"
#include "explain/ModelRequest.h"
#include "platform/fake/FakeLanguageModel.h"
#include "process/ProcInfo.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <QJsonObject>
#include <QThreadPool>
#include <QTimer>

using platform::FakeLanguageModel;
using Behaviour = FakeLanguageModel::Behaviour;

namespace {

// Drives one DiagnosisEngine by hand: each test sets the fixture's fields and clock, calls
// evaluate() as a tick would, then reads the active name, the active sentence and the names
// already notified. The engine's sources are lambdas over the fixture's own fields, so assigning a
// field between ticks changes what the next evaluate() sees without building a new engine. The
// model reports no support unless a test turns it on, so the plain fallback sentence is expected
// by default. When support is on, the sentence arrives later from a request on ModelRequest's
// pool, and tests wait for it.
const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

class DiagnosisEngineTest : public ::testing::Test {
protected:
    DiagnosisEngineTest() {
        platform::LanguageModel::install(&model);
        // Unsupported by default, so evaluate() sets the fallback sentence at once; tests about
        // the model's own sentence switch this on themselves.
        model.setSupported(false);
    }
    ~DiagnosisEngineTest() override {
        // The order matters: the model is closed and the shared request pool drained before the
        // model is uninstalled, so no request from any test is still running when the installed
        // model goes away.
        model.close();
        ModelRequest::pool().waitForDone();
        platform::LanguageModel::install(nullptr);
    }

    std::unique_ptr<DiagnosisEngine> makeEngine() {
        DiagnosisEngine::Sources s;
        // Each source captures this and reads the field when called, so the engine must not
        // outlive the fixture.
        s.sustainedName = [this] { return sustainedName; };
        s.sustainedSince = [this] { return sustainedSince; };
        s.top = [this] { return top; };
        s.agentMatches = [this] { return agents; };
        // The clock works the same way: at() moves `now`, and the engine reads it on each
        // evaluate().
        return std::make_unique<DiagnosisEngine>(s, [this] { return now; });
    }

    // `name` became the sustained busy process at t0, at `percent`.
    void busy(const QString& name, double percent = 97.3) {
        sustainedName = name;
        sustainedSince = t0;
        // "other" sits first and higher at 120, so the shown percent must be found by name rather
        // than taken from the top entry: the sentence says 97%, not 120%.
        top = {{QStringLiteral("other"), 120}, {name, percent}};
    }
    // Seconds since t0, which busy() sets as the moment the process became sustained.
    void at(int seconds) { now = t0.addSecs(seconds); }

    FakeLanguageModel model; // outlives every engine and its requests
    std::optional<QString> sustainedName;
    std::optional<QDateTime> sustainedSince;
    std::vector<ProcessMonitor::Sample> top;
    QStringList agents;
    QDateTime now = t0;
};

} // namespace

TEST_F(DiagnosisEngineTest, NamesTheProcessAtTheFirstTickAfterNinetySeconds) {
    auto engine = makeEngine();
    // The 90 second threshold that the loop below straddles.
    EXPECT_DOUBLE_EQ(engine->sustainedWindow(), 90);
    busy("node");
    int names = 0;
    QObject::connect(engine.get(), &DiagnosisEngine::activeNameChanged, [&] { ++names; });

    // 89 s is still under the window, so no tick names anything and nothing is recorded as
    // notified.
    for (int s : {0, 20, 40, 60, 80, 89}) {
        at(s);
        engine->evaluate();
        EXPECT_FALSE(engine->activeName());
    }
    EXPECT_TRUE(engine->notifiedNames().empty());
    // Exactly 90 s names it, so the threshold is inclusive.
    at(90);
    engine->evaluate();
    EXPECT_EQ(engine->activeName(), "node");
    // 90 s shows as 1m and 97.3 as 97%.
    EXPECT_EQ(engine->activeSentence(), "node has been busy 1m at 97% CPU.");
    EXPECT_EQ(names, 1);

    // Named once: later ticks leave it as it is.
    at(200);
    engine->evaluate();
    EXPECT_EQ(names, 1);
    // The recorded name is what keeps the later tick from naming node again.
    EXPECT_EQ(engine->notifiedNames(), std::set<QString>{"node"});
}

TEST_F(DiagnosisEngineTest, FallbackMinutesAndPercent) {
    const struct {
        int elapsed;
        bool inTop;
        const char* sentence;
    } cases[] = {
        {90, true, "node has been busy 1m at 97% CPU."},
        {119, true, "node has been busy 1m at 97% CPU."},
        {150, true, "node has been busy 2m at 97% CPU."},
        {3725, true, "node has been busy 62m at 97% CPU."},
        {110, false, "node has been busy 1m at 0% CPU."},
    };
    // A new engine per case, so a name notified in an earlier case cannot suppress this one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.elapsed);
        auto engine = makeEngine();
        // Both numbers are cut, not rounded: 97.9 shows as 97%, 119 s as 1m, 150 s as 2m and 3725
        // s as 62m.
        busy("node", 97.9);
        // The only entry is "Node"; the lookup by name is case-sensitive, so it misses and the
        // percent falls back to 0.
        if (!c.inTop) top = {{QStringLiteral("Node"), 100}};
        at(c.elapsed);
        engine->evaluate();
        EXPECT_EQ(engine->activeSentence(), c.sentence);
    }
}

TEST_F(DiagnosisEngineTest, AgentsAndThisProgramAreNeverNamed) {
    auto engine = makeEngine();
    // 100 s is past the window, so only the agent and own-name rules can keep a name away.
    at(100);
    const struct {
        const char* name;
        QStringList agents;
    } agentCases[] = {
        {"claude", {"claude · shop"}}, // contained in a match
        {"codex-worker", {"codex"}},   // contains a match
    };
    // A name is held back when it is inside an agent match ("claude" in "claude · shop") or holds
    // one ("codex" in "codex-worker").
    for (const auto& c : agentCases) {
        SCOPED_TRACE(c.name);
        busy(c.name);
        agents = c.agents;
        // The same engine runs every case; a held-back name is not recorded as notified, so it can
        // still be named later.
        engine->evaluate();
        EXPECT_FALSE(engine->activeName());
        EXPECT_FALSE(engine->notifiedNames().count(c.name));
    }
    // Once no agent matches, it can be named.
    agents = {"Claude"}; // the tests are case-sensitive
    // "codex-worker" is still the busy one from the last case; "Claude" neither holds nor is
    // inside it, so it is named now.
    engine->evaluate();
    EXPECT_EQ(engine->activeName(), "codex-worker");

    // Each of these replaces the sustained name, so the codex-worker card goes, and only the
    // own-name rule can stop the new one being named.
    for (const QString& own : ProcInfo::ownNames()) {
        SCOPED_TRACE(own.toStdString());
        busy(own);
        engine->evaluate();
        EXPECT_FALSE(engine->activeName());
        EXPECT_FALSE(engine->notifiedNames().count(own));
    }
    // Guards that the loop above ran over at least this name.
    EXPECT_TRUE(ProcInfo::ownNames().count("Tolvenor"));
}

TEST_F(DiagnosisEngineTest, ClearsWhenTheBusyProcessChangesAndDismissKeepsTheName) {
    auto engine = makeEngine();
    busy("node");
    // Past the window, so the first tick names node.
    at(100);
    engine->evaluate();
    ASSERT_EQ(engine->activeName(), "node");

    // Dismiss clears both; the same process staying busy is not named again.
    engine->dismiss();
    EXPECT_FALSE(engine->activeName());
    EXPECT_FALSE(engine->activeSentence());
    // Still sustained at 300 s, yet node stays unnamed because it was already notified.
    at(300);
    engine->evaluate();
    EXPECT_FALSE(engine->activeName());

    // A different process can be.
    busy("ffmpeg", 180);
    // busy() set the start back to t0, so 95 s is past the window for ffmpeg.
    at(95);
    engine->evaluate();
    EXPECT_EQ(engine->activeName(), "ffmpeg");
    // A percent above 100 is shown as it is, not capped.
    EXPECT_EQ(engine->activeSentence(), "ffmpeg has been busy 1m at 180% CPU.");

    // When it stops being the sustained one, the next tick clears the card.
    sustainedName.reset();
    sustainedSince.reset();
    // No sustained name means the next tick clears both name and sentence.
    engine->evaluate();
    EXPECT_FALSE(engine->activeName());
    EXPECT_FALSE(engine->activeSentence());
}

TEST_F(DiagnosisEngineTest, TheModelsSentencePassesStrictChecks) {
    // With support on, the engine asks the model and shows the reply's sentence only if it passes
    // accepted().
    model.setSupported(true);
    // 159 letters plus a period make 160 characters, the longest accepted; s161 is one over.
    const QString s160 = QString(159, u'a') + u'.';
    const QString s161 = QString(160, u'a') + u'.';
    const QString fallback = "node has been busy 1m at 97% CPU.";
    const QString good = "node has kept a core busy for 1 minute, at 97% CPU.";
    const struct {
        const char* name;
        QJsonObject reply;
        QString shown;
    } cases[] = {
        {"accepted", {{"sentence", good}, {"culprit", "node"}, {"confidence", "high"}}, good},
        {"medium", {{"sentence", good}, {"culprit", "node"}, {"confidence", "Medium"}}, good},
        {"low", {{"sentence", good}, {"culprit", "node"}, {"confidence", "low"}}, fallback},
        {"LOW", {{"sentence", good}, {"culprit", "node"}, {"confidence", "LOW"}}, fallback},
        {"Low", {{"sentence", good}, {"culprit", "node"}, {"confidence", "Low"}}, fallback},
        {"culprit in another case",
         {{"sentence", good}, {"culprit", "Node"}, {"confidence", "high"}},
         fallback},
        {"no culprit", {{"sentence", good}, {"confidence", "high"}}, fallback},
        {"160 characters", {{"sentence", s160}, {"culprit", "node"}, {"confidence", "high"}}, s160},
        {"161 characters",
         {{"sentence", s161}, {"culprit", "node"}, {"confidence", "high"}},
         fallback},
        {"empty sentence", {{"sentence", ""}, {"culprit", "node"}, {"confidence", "high"}}, ""},
        {"untrimmed", {{"sentence", " x "}, {"culprit", "node"}, {"confidence", "high"}}, " x "},
        {"no confidence", {{"sentence", good}, {"culprit", "node"}}, fallback},
    };
    // The results, as the cases show: confidence is read without regard to case and any form of
    // "low" is refused; the culprit must equal the name exactly; an over-long sentence is refused;
    // an empty or untrimmed sentence is shown unchanged; any refusal gives the fallback.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model.setReply(c.reply);
        // The reply is set first, and a new engine is made per case, since a name notified in one
        // case would not be named again in the next.
        auto engine = makeEngine();
        busy("node");
        at(100);
        engine->evaluate();
        // The model answers on the pool, so the sentence appears some time after evaluate()
        // returns.
        ASSERT_TRUE(waitUntil([&] { return engine->activeSentence().has_value(); }));
        EXPECT_EQ(engine->activeName(), "node");
        EXPECT_EQ(engine->activeSentence(), c.shown);
    }

    // 160 characters as a person counts them: an accented letter made of two code points
    // counts once.
    const QString accented = QString(158, u'a') + QStringLiteral("e\u0301.");
    // 161 UTF-16 units but 160 characters as read, since e plus a combining accent counts once;
    // accepted() must count the latter to let it through.
    ASSERT_EQ(accented.size(), 161);
    EXPECT_EQ(DiagnosisEngine::accepted(
                  {{"sentence", accented}, {"culprit", "node"}, {"confidence", "high"}}, "node"),
              accented);

    // The first case's request: 97.3 appears as 97% and 100 s as 1, as in the fallback.
    const auto request = model.requests().front();
    EXPECT_EQ(request.prompt,
              "process: node \u00b7 cpu: 97% sustained for 1 minutes \u00b7 nothing else notable");
    EXPECT_EQ(request.instructions, DiagnosisEngine::instructions());
    EXPECT_TRUE(request.instructions.endsWith(
        "\n\nGood: \"Safari has kept a core busy for 91 minutes, at 100% CPU.\"\nBad, never do "
        "this: \"Your Mac is running slow!!! Safari might be the issue maybe.\""));
    EXPECT_EQ(request.schema, DiagnosisEngine::schema());
}

TEST_F(DiagnosisEngineTest, AModelThatFailsGivesTheFallback) {
    model.setSupported(true);
    // A reply that would pass every check, so only the behaviour or the availability can force the
    // fallback.
    model.setReply(QJsonObject{{"sentence", "x"}, {"culprit", "node"}, {"confidence", "high"}});
    const struct {
        const char* name;
        Behaviour behaviour;
        platform::LanguageModel::Availability availability;
    } cases[] = {
        {"throws", Behaviour::throws, platform::LanguageModel::Availability::available},
        {"fails", Behaviour::fail, platform::LanguageModel::Availability::available},
        {"unavailable", Behaviour::answer, platform::LanguageModel::Availability::notEnabled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model.setBehaviour(c.behaviour);
        model.setAvailability(c.availability);
        auto engine = makeEngine();
        busy("node");
        at(100);
        engine->evaluate();
        // Even a failed or unavailable model settles asynchronously, so the test waits for the
        // sentence.
        ASSERT_TRUE(waitUntil([&] { return engine->activeSentence().has_value(); }));
        EXPECT_EQ(engine->activeSentence(), "node has been busy 1m at 97% CPU.");
    }
}

TEST_F(DiagnosisEngineTest, AModelThatNeverAnswersShowsNothingAndAsksOnce) {
    model.setSupported(true);
    model.setBehaviour(Behaviour::neverAnswers);
    auto engine = makeEngine();
    busy("node");
    at(100);
    engine->evaluate();
    // The request is running and will never return on its own.
    ASSERT_TRUE(waitUntil([&] { return model.running() == 1; }));
    // Later ticks past the window start no second request and set no sentence, because node is
    // already recorded as notified.
    for (int s : {120, 140, 160}) {
        at(s);
        engine->evaluate();
    }
    // Delivers anything queued, so the checks below cannot pass only because a result is still
    // waiting in the event queue.
    QCoreApplication::processEvents();
    EXPECT_FALSE(engine->activeName());
    EXPECT_EQ(engine->notifiedNames(), std::set<QString>{"node"});
    EXPECT_EQ(model.calls(), 1);

    // The engine going away tells its request to stop.
    engine.reset();
    // Destroying the engine stops its running request.
    EXPECT_TRUE(waitUntil([&] { return model.running() == 0; }));
}

TEST_F(DiagnosisEngineTest, StartSchedulesTheTwentySecondTick) {
    auto engine = makeEngine();
    // No timer exists until start().
    EXPECT_TRUE(engine->findChildren<QTimer*>().isEmpty());
    engine->start();
    // A second start() adds no second timer.
    engine->start();
    const QList<QTimer*> timers = engine->findChildren<QTimer*>();
    ASSERT_EQ(timers.size(), 1);
    // 20000 ms, a tick every 20 seconds, repeating.
    EXPECT_EQ(timers[0]->interval(), 20000);
    EXPECT_FALSE(timers[0]->isSingleShot());
    EXPECT_TRUE(timers[0]->isActive());

    // A firing evaluates.
    busy("node");
    at(100);
    // Emitting timeout directly runs what it is connected to at once, so the check right after
    // sees the evaluation.
    QMetaObject::invokeMethod(timers[0], "timeout", Qt::DirectConnection);
    EXPECT_EQ(engine->activeName(), "node");
}

TEST_F(DiagnosisEngineTest, SetActiveIsSilentOnEqualValues) {
    auto engine = makeEngine();
    int names = 0, sentences = 0;
    QObject::connect(engine.get(), &DiagnosisEngine::activeNameChanged, [&] { ++names; });
    QObject::connect(engine.get(), &DiagnosisEngine::activeSentenceChanged, [&] { ++sentences; });
    // The counts follow from the changes: none to node/a emits one of each; the repeat emits
    // nothing; a to b emits a sentence only; the first dismiss clears both; the second clears
    // nothing. That gives 2 names and 3 sentences.
    engine->setActive(QStringLiteral("node"), QStringLiteral("a"));
    engine->setActive(QStringLiteral("node"), QStringLiteral("a"));
    engine->setActive(QStringLiteral("node"), QStringLiteral("b"));
    engine->dismiss();
    engine->dismiss();
    EXPECT_EQ(names, 2);
    EXPECT_EQ(sentences, 3);
}
