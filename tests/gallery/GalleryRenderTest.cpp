// Pictures, the all-states run and the command line's in-process forms, drawn with a small test
// view registered for test kinds of view.

#include "awake/AwakeEngine.h"
#include "gallery/GalleryCard.h"
#include "gallery/PanelRenderer.h"
#include "GalleryRig.h"
#include "platform/Defaults.h"
#include "ui/panel/Theme.h"

#include <csignal>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <sys/resource.h>

namespace {

// The fixture registers these two kinds: kTestKind builds a 340 by 120 view and kBareKind a 200 by
// 60 one. Through the gallery both come out as cards, with 8 points added all round and then
// doubled, so 712 by 272 and 432 by 152 pixels.
const QString kTestKind = QStringLiteral("test-card");
const QString kBareKind = QStringLiteral("test-bare");

// A plain view that asks for a size and draws nothing of its own.
class SizedView : public QWidget {
public:
    // Pictures take their size from this hint, as PicturesAreTwiceTheFittingSize shows.
    explicit SizedView(QSize hint) : hint_(hint) {}
    QSize sizeHint() const override { return hint_; }

private:
    QSize hint_;
};

// An empty optional becomes a null image, so a failed render shows up as a size mismatch.
QImage decode(const std::optional<QByteArray>& data) {
    return data ? QImage::fromData(*data, "PNG") : QImage();
}

// A state of the test kind; `kind` without a builder makes its pictures fail.
GalleryState testState(const QString& group, const QString& id, const QString& kind = kTestKind,
                       const QString& title = QStringLiteral("A title")) {
    GalleryState s;
    s.group = group;
    s.state = id;
    s.title = title;
    s.description = QStringLiteral("What it shows.");
    s.apply = [](AppModel& model) { StateGallery::base(model, true); };
    // The kind is captured by value and looked up only when the view is asked for. A kind with no
    // registered builder therefore fails at render time, not when the state is made.
    s.view = [kind](AppModel& model) {
        StateGallery::ViewRequest request{model, std::nullopt, PanelTab::now, std::nullopt,
                                          std::nullopt};
        return StateGallery::build(kind, request);
    };
    return s;
}

struct Recorded {
    QStringList out;
    QStringList err;
    // Both sinks capture this, so a Recorded must outlive the run that writes to it.
    PanelRenderer::Output output() {
        return {[this](const QString& l) { out << l; }, [this](const QString& l) { err << l; }};
    }
};

class GalleryRenderTest : public ::testing::Test {
protected:
    // Registers both test kinds and moves into the temporary folder, so relative output paths land
    // there. The destructor undoes both, registering an empty builder to remove each kind.
    GalleryRenderTest() {
        StateGallery::registerView(kTestKind, [](const StateGallery::ViewRequest&) {
            return std::make_unique<SizedView>(QSize(340, 120));
        });
        StateGallery::registerView(kBareKind, [](const StateGallery::ViewRequest&) {
            return std::make_unique<SizedView>(QSize(200, 60));
        });
        EXPECT_TRUE(out.isValid());
        previousFolder = QDir::currentPath();
        QDir::setCurrent(out.path());
    }
    ~GalleryRenderTest() override {
        QDir::setCurrent(previousFolder);
        StateGallery::registerView(kTestKind, {});
        StateGallery::registerView(kBareKind, {});
        // Runtime::inert is put back to false, so no test leaves it set for the next.
        Runtime::inert = false;
    }
    // out is declared first and so destroyed last, after the destructor body has moved the current
    // folder back out of it.
    QTemporaryDir out;
    QString previousFolder;
};

} // namespace

TEST_F(GalleryRenderTest, PicturesAreTwiceTheFittingSize) {
    // A bare view: 340 points wide come out 680 pixels wide.
    SizedView bare(QSize(340, 120));
    // Pictures are at twice the point size: 340 by 120 points give 680 by 240 pixels.
    EXPECT_EQ(decode(StateGallery::png(&bare, false)).size(), QSize(680, 240));
    // Taller than the off-screen display: not cut to the screen.
    SizedView tall(QSize(340, 900));
    EXPECT_EQ(decode(StateGallery::png(&tall, false)).size(), QSize(680, 1800));
    // A card adds 8 points all round.
    auto card = StateGallery::popover(std::make_unique<SizedView>(QSize(50, 30)));
    // 50 by 30 points plus 16 each way is 66 by 46, doubled to 132 by 92 pixels.
    EXPECT_EQ(decode(StateGallery::png(card.get(), true)).size(), QSize(132, 92));
    // A null widget gives an empty optional, not an empty image.
    EXPECT_FALSE(StateGallery::png(nullptr, false));
}

TEST_F(GalleryRenderTest, CardsHaveTransparentMarginsAndCorners) {
    for (const bool dark : {false, true}) {
        GalleryRig rig;
        auto card = StateGallery::build(kTestKind, {*rig.model, {}, {}, {}, {}});
        const QImage image = decode(StateGallery::png(card.get(), dark));
        // 340 by 120 plus 16 each way, doubled, is 712 by 272. The margin is 16 pixels wide, so x
        // 8 and x 705 fall in it. (17,17) and (694,254) lie just inside the margin but outside the
        // rounded corners, (356,17) is on the top border, and (356,136) is the centre.
        ASSERT_EQ(image.size(), QSize(712, 272));
        const QColor background = Theme(dark ? Scheme::dark : Scheme::light).windowBackground();
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(image.pixel(8, 136)), 0);            // the left margin
        EXPECT_EQ(qAlpha(image.pixel(705, 136)), 0);          // the right margin
        EXPECT_EQ(qAlpha(image.pixel(17, 17)), 0);            // outside the rounded corner
        EXPECT_EQ(qAlpha(image.pixel(694, 254)), 0);          // the opposite corner
        EXPECT_EQ(QColor(image.pixel(356, 136)), background); // the inside
        EXPECT_EQ(qAlpha(image.pixel(356, 17)), 255);         // the border
    }
}

TEST_F(GalleryRenderTest, TheOnboardingCardHasNoBackgroundAndTheWindowAFixedFrame) {
    GalleryRig rig;
    // The builders assert that the step and tab given to onboarding() and window() reach the view
    // request.
    StateGallery::registerView(QString::fromLatin1(StateGallery::ViewKind::onboarding),
                               [](const StateGallery::ViewRequest& r) {
                                   EXPECT_EQ(r.step, Onboarding::Step::lid);
                                   return std::make_unique<SizedView>(QSize(100, 100));
                               });
    StateGallery::registerView(QString::fromLatin1(StateGallery::ViewKind::window),
                               [](const StateGallery::ViewRequest& r) {
                                   EXPECT_EQ(r.tab, PanelTab::apps);
                                   return std::make_unique<SizedView>(QSize(100, 100));
                               });
    const QImage onboarding = decode(StateGallery::png(
        StateGallery::onboarding(*rig.model, Onboarding::Step::lid).get(), false));
    // 100 points plus the 16-point margins, doubled, is 232. The transparent centre shows that the
    // onboarding card paints no background.
    EXPECT_EQ(onboarding.size(), QSize(232, 232));
    EXPECT_EQ(qAlpha(onboarding.pixel(116, 116)), 0);
    const QImage window = decode(StateGallery::png(
        StateGallery::window(*rig.model, MachineStatus{}, PanelTab::apps).get(), false));
    // The window picture does not follow the view's 100 by 100 hint: its size is fixed.
    EXPECT_EQ(window.size(), QSize(1832, 1272));
    // The builders are removed again, so later tests in this process see no onboarding or window
    // view.
    StateGallery::registerView(QString::fromLatin1(StateGallery::ViewKind::onboarding), {});
    StateGallery::registerView(QString::fromLatin1(StateGallery::ViewKind::window), {});
    // With no builder there is no view.
    EXPECT_EQ(StateGallery::settings(*rig.model, 560), nullptr);
}

// A state whose view cannot be built gets one FAIL line for each scheme. It is still reported as
// rendered and listed in the manifest with empty light and dark paths, and it makes renderAll
// return false. The others render in list order, and the summary counts all three states.
TEST_F(GalleryRenderTest, RenderAllWritesPicturesAndManifestAndReportsFailures) {
    GalleryRig rig;
    const std::vector<GalleryState> list = {
        testState("alpha", "one", kTestKind, "Says \"one\" / two"),
        testState("beta", "two", QStringLiteral("no-such-kind")),
        testState("alpha", "three", kBareKind),
    };
    QStringList lines;
    const QString folder = out.filePath("gallery");
    EXPECT_FALSE(
        StateGallery::renderAll(*rig.model, folder, list, [&](const QString& l) { lines << l; }));
    EXPECT_EQ(lines, QStringList({"rendered alpha/one", "FAIL render beta/two.png",
                                  "FAIL render beta/two-dark.png", "rendered beta/two",
                                  "rendered alpha/three", "wrote 3 states to " + folder}));
    EXPECT_EQ(QImage(folder + "/alpha/one.png").size(), QSize(712, 272));
    EXPECT_EQ(QImage(folder + "/alpha/one-dark.png").size(), QSize(712, 272));
    EXPECT_EQ(QImage(folder + "/alpha/three.png").size(), QSize(432, 152));
    EXPECT_FALSE(QFile::exists(folder + "/beta/two.png"));
    QFile manifest(folder + "/manifest.json");
    ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
    // Manifest entries keep list order, one per line, with the title's quotes escaped as JSON
    // requires.
    const QByteArray expected =
        "[\n"
        "  {\"group\": \"alpha\", \"state\": \"one\", \"title\": \"Says \\\"one\\\" / two\", "
        "\"description\": \"What it shows.\", \"light\": \"alpha/one.png\", \"dark\": "
        "\"alpha/one-dark.png\"},\n"
        "  {\"group\": \"beta\", \"state\": \"two\", \"title\": \"A title\", \"description\": "
        "\"What it shows.\", \"light\": \"\", \"dark\": \"\"},\n"
        "  {\"group\": \"alpha\", \"state\": \"three\", \"title\": \"A title\", \"description\": "
        "\"What it shows.\", \"light\": \"alpha/three.png\", \"dark\": "
        "\"alpha/three-dark.png\"}\n"
        "]\n";
    EXPECT_EQ(manifest.readAll(), expected);

    // Only good pictures: success.
    lines.clear();
    // A list of good states returns true, and the rig's platform must have recorded no calls over
    // the whole test.
    EXPECT_TRUE(StateGallery::renderAll(*rig.model, folder, {list[0]},
                                        [&](const QString& l) { lines << l; }));
    EXPECT_TRUE(rig.platform.calls.isEmpty()) << rig.platform.calls.join(", ").toStdString();
}

TEST_F(GalleryRenderTest, RenderAllReportsPicturesThatCannotBeWritten) {
    GalleryRig rig;
    // A file where the group's folder should be.
    QFile blocker(out.filePath("alpha"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // And a folder where the manifest should be.
    ASSERT_TRUE(QDir(out.path()).mkdir("manifest.json"));
    QStringList lines;
    EXPECT_FALSE(StateGallery::renderAll(*rig.model, out.path(), {testState("alpha", "one")},
                                         [&](const QString& l) { lines << l; }));
    // Write failures are reported for each picture and for the manifest, yet the state still
    // counts as rendered and the summary still counts it.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[0].startsWith("FAIL write alpha/one.png: ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("FAIL write alpha/one-dark.png: "));
    EXPECT_EQ(lines[2], "rendered alpha/one");
    EXPECT_TRUE(lines[3].startsWith("FAIL write manifest.json: ")) << lines[3].toStdString();
    EXPECT_EQ(lines[4], "wrote 1 states to " + out.path());
    EXPECT_TRUE(QFileInfo(out.filePath("manifest.json")).isDir());
}

// The single form renders the state named working, dark, from a list that also holds others. The
// first argument, if any, is taken as the file name as given, even --dark. A later --all is
// ignored, and relative names resolve against the current folder.
TEST_F(GalleryRenderTest, SingleFormWritesTheWorkingStateDark) {
    const std::vector<GalleryState> list = {testState("panel", "auto-resting", kBareKind),
                                            testState("panel", "working")};
    const struct {
        QStringList arguments;
        QString file;
    } cases[] = {
        {{}, "panel@2x.png"},
        {{"--dark"}, "--dark"},
        {{"sub.png", "--all"}, "sub.png"},
        {{out.filePath("absolute.png")}, out.filePath("absolute.png")},
    };
    for (const auto& c : cases) {
        Recorded r;
        EXPECT_EQ(PanelRenderer::run(c.arguments, list, r.output()), 0);
        EXPECT_EQ(r.out, QStringList{"wrote " + c.file});
        EXPECT_TRUE(r.err.isEmpty());
        const QImage picture(QDir(out.path()).absoluteFilePath(c.file), "PNG");
        // working uses kTestKind, so its card is 712 by 272, and its centre pixel has the dark
        // window background.
        EXPECT_EQ(picture.size(), QSize(712, 272)) << c.file.toStdString();
        if (!picture.isNull()) {
            EXPECT_EQ(QColor(picture.pixel(356, 136)), Theme(Scheme::dark).windowBackground());
        }
    }
}

// Each single-form failure prints one line on standard error, nothing on standard output, and
// returns 1. The cases are a working state whose view cannot be built, a list with no working
// state, and a target path that is a folder.
TEST_F(GalleryRenderTest, SingleFormFailuresGoToStandardErrorWithStatusOne) {
    Recorded noView;
    EXPECT_EQ(
        PanelRenderer::run({}, {testState("panel", "working", "no-such-kind")}, noView.output()),
        1);
    EXPECT_EQ(noView.err, QStringList{"render failed"});
    EXPECT_TRUE(noView.out.isEmpty());
    EXPECT_FALSE(QFile::exists(out.filePath("panel@2x.png")));

    Recorded noState;
    EXPECT_EQ(PanelRenderer::run({}, {testState("panel", "auto-resting")}, noState.output()), 1);
    EXPECT_EQ(noState.err, QStringList{"render failed"});

    Recorded intoFolder;
    QDir().mkpath(out.filePath("folder"));
    EXPECT_EQ(PanelRenderer::run({"folder"}, {testState("panel", "working")}, intoFolder.output()),
              1);
    ASSERT_EQ(intoFolder.err.size(), 1);
    EXPECT_TRUE(intoFolder.err[0].startsWith("write failed: ")) << intoFolder.err[0].toStdString();
}

// A write that fails half way (here: the file size limit) leaves a good earlier picture whole.
TEST_F(GalleryRenderTest, AFailedWriteKeepsTheEarlierFile) {
    const QString path = out.filePath("panel@2x.png");
    QFile good(path);
    ASSERT_TRUE(good.open(QIODevice::WriteOnly));
    good.write("an earlier good picture");
    good.close();

    // SIGXFSZ is ignored, so going past the 16-byte file size limit makes the write fail with an
    // error instead of ending the test process.
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 16; // far less than any PNG
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Recorded r;
    const int status = PanelRenderer::run({}, {testState("panel", "working")}, r.output());
    // The limit and the handler are restored before any assertion, so a failed check cannot leave
    // them in place for later tests.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(status, 1);
    ASSERT_EQ(r.err.size(), 1);
    EXPECT_TRUE(r.err[0].startsWith("write failed: ")) << r.err[0].toStdString();
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    // The earlier file is still whole, so the failed run neither truncated nor overwrote it.
    EXPECT_EQ(good.readAll(), QByteArray("an earlier good picture"));
}

// The all form writes into the folder given after --all, or into docs/states/mac under the current
// folder when none is given. It returns 1 when any state fails, yet still writes the manifest and
// the good pictures and counts every state in its summary.
TEST_F(GalleryRenderTest, AllFormRendersIntoTheFolderWithItsStatus) {
    const struct {
        QStringList arguments;
        QString folder;
        std::vector<GalleryState> states;
        int status;
    } cases[] = {
        {{"--all", "pictures"}, out.filePath("pictures"), {testState("panel", "working")}, 0},
        {{"--all"}, out.filePath("docs/states/mac"), {testState("panel", "working")}, 0},
        {{"--all", "broken"},
         out.filePath("broken"),
         {testState("panel", "working"), testState("panel", "off", "no-such-kind")},
         1},
    };
    for (const auto& c : cases) {
        Recorded r;
        EXPECT_EQ(PanelRenderer::run(c.arguments, c.states, r.output()), c.status);
        ASSERT_FALSE(r.out.isEmpty());
        EXPECT_EQ(r.out.last(),
                  QStringLiteral("wrote %1 states to ").arg(c.states.size()) + c.folder);
        EXPECT_TRUE(QFile::exists(c.folder + "/manifest.json"));
        EXPECT_TRUE(QFile::exists(c.folder + "/panel/working-dark.png"));
        EXPECT_TRUE(r.err.isEmpty());
    }
}

// The run keeps its fixtures in a store of its own: the person's defaults file stays as it
// was byte for byte, after a good run and after a failed one, and is in place again afterwards.
TEST_F(GalleryRenderTest, ThePersonsDefaultsAreNeverWritten) {
    // A real JSON store with known settings is flushed to disk, and its bytes are kept for
    // comparison.
    const QString path = out.filePath("person.json");
    platform::JsonFileDefaults person(path);
    person.set(QStringLiteral("lidOverride"), true);
    person.set(QStringLiteral("watchEnabled"), false);
    person.set(QStringLiteral("guardrailThreshold"), qint64(35));
    ASSERT_TRUE(person.flush());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    // The test's own store is saved and put back at the end, so later tests keep it.
    platform::Defaults* const testStore = platform::Defaults::installed();
    platform::Defaults::install(&person);
    platform::Defaults* during = nullptr;
    GalleryState spy = testState("panel", "working");
    // The spy notes which store is installed while the state applies, and it sets the lid override
    // during the run.
    spy.apply = [&](AppModel& model) {
        during = platform::Defaults::installed();
        StateGallery::base(model, true);
        model.engine().setLidOverride(true);
    };
    Recorded good;
    EXPECT_EQ(PanelRenderer::run({"--all", "good"}, {spy}, good.output()), 0);
    Recorded failed;
    EXPECT_EQ(PanelRenderer::run({"--all", "failed"},
                                 {spy, testState("panel", "off", "no-such-kind")}, failed.output()),
              1);
    // After a good run and a failed one, the person's store is the installed one again.
    EXPECT_EQ(platform::Defaults::installed(), &person);
    platform::Defaults::install(testStore);

    // During the run some other, non-null store was installed, and the file's bytes are unchanged.
    EXPECT_NE(during, &person);
    EXPECT_NE(during, nullptr);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}
