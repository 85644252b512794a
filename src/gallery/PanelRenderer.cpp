/*
 * Turns a launch that carries the render switch into an offscreen rendering run that ends the
 * process. renderIfRequested scans the arguments, refuses unless the executable lies under the
 * build tree, forces the offscreen platform, builds a scoped QApplication, registers the standard
 * views and passes the arguments after the switch to run. run sets the inert flag, installs a
 * memory defaults store before the model exists, renders either every state or the single
 * "working" state, and waits for the global thread pool before the model and store are destroyed.
 * Output carries the two line writers, which standardOutput binds to stdout and stderr.
 */
#include "gallery/PanelRenderer.h"

#include "app/AppModel.h"
#include "gallery/GalleryServiceFactory.h"
#include "gallery/StateGallery.h"
#include "platform/AtomicFile.h"
#include "platform/Bundle.h"
#include "platform/Defaults.h"
#include "platform/Runtime.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QThreadPool>
#include <QWidget>

namespace PanelRenderer {

namespace {

const QString kAll = QStringLiteral("--all");
const QString kDefaultPicture = QStringLiteral("panel@2x.png");
const QString kDefaultFolder = QStringLiteral("docs/states/mac");
const QString kSingleState = QStringLiteral("working");

// Writes the line's UTF-8 bytes and a line feed, then flushes at once, so a line is out before
// anything follows on the other stream.
void writeLine(FILE* stream, const QString& line) {
    std::fputs(line.toUtf8().constData(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

// The gallery's own defaults for the length of a run; the store installed before comes back
// afterwards. The person's store is never installed over, read into or written.
class DefaultsScope {
public:
    // Members are initialised in declaration order, so previous_ is read before install replaces
    // it, and store_ already exists when its address is installed in the body.
    DefaultsScope() : previous_(platform::Defaults::installed()) {
        platform::Defaults::install(&store_);
    }
    // Runs before the members are destroyed, so store_ is never left installed once it is gone.
    ~DefaultsScope() { platform::Defaults::install(previous_); }
    // Not copyable: a copy would restore the earlier store a second time when it was destroyed.
    DefaultsScope(const DefaultsScope&) = delete;
    DefaultsScope& operator=(const DefaultsScope&) = delete;

private:
    platform::Defaults* previous_;
    platform::MemoryDefaults store_;
};

// Renders the "working" state in dark to `path`. It fails with "render failed" when there is no
// such state, when its kind has no view builder, or when png gives nothing.
int renderSingle(AppModel& model, const QString& path, const std::vector<GalleryState>& states,
                 const Output& output) {
    const GalleryState* state = StateGallery::find(states, kSingleState);
    std::optional<QByteArray> data;
    if (state) {
        state->apply(model);
        // Without a view builder the view is null, and png returns nothing for a null view.
        const std::unique_ptr<QWidget> view = state->view ? state->view(model) : nullptr;
        data = StateGallery::png(view.get(), true);
    }
    if (!data) {
        output.err(QStringLiteral("render failed"));
        return 1;
    }
    // replace yields an error text only when the write failed.
    if (const auto error = AtomicFile::replace(path, *data)) {
        output.err(QStringLiteral("write failed: ") + *error);
        return 1;
    }
    output.out(QStringLiteral("wrote ") + path);
    return 0;
}

} // namespace

Output standardOutput() {
    return {[](const QString& line) { writeLine(stdout, line); },
            [](const QString& line) { writeLine(stderr, line); }};
}

void fail(const QString& message) {
    writeLine(stderr, message);
    std::exit(1);
}

// Reads the running executable through /proc/self/exe and compares canonical paths, so symbolic
// links on either side resolve first; either path failing to resolve counts as outside the tree.
bool runsFromBuildTree() {
    const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString buildTree = QFileInfo(QString::fromUtf8(TOLVENOR_BUILD_TREE)).canonicalFilePath();
    if (executable.isEmpty() || buildTree.isEmpty()) return false;
    // The trailing slash keeps a sibling folder from matching: with a build tree /src/build, an
    // executable /src/build-old/app is refused.
    return executable.startsWith(buildTree + u'/');
}

int run(const QStringList& arguments, const std::vector<GalleryState>& states,
        const Output& output) {
    // Set before anything else, so no service built later sees the flag off.
    Runtime::inert = true;
    // Before the model: every service it builds keeps this store.
    DefaultsScope defaults;
    GalleryServiceFactory factory;
    AppModel model(factory);

    int status = 0;
    // "--all" counts only as the first argument; otherwise the first argument is the picture path
    // and any further ones are ignored.
    if (!arguments.isEmpty() && arguments.first() == kAll) {
        const QString folder = arguments.size() > 1 ? arguments[1] : kDefaultFolder;
        // A relative folder is taken from the current directory and cleaned: "out/../shots"
        // becomes "<cwd>/shots".
        const QString absolute = QDir::cleanPath(QDir::current().absoluteFilePath(folder));
        status = StateGallery::renderAll(model, absolute, states, output.out) ? 0 : 1;
    } else {
        const QString path = arguments.isEmpty() ? kDefaultPicture : arguments.first();
        status = renderSingle(model, path, states, output);
    }
    // Work the model sent to the pool ends while the model and the store still exist.
    QThreadPool::globalInstance()->waitForDone();
    return status;
}

// argv[0] is skipped; the switch may stand anywhere, and only what follows it reaches run.
void renderIfRequested(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const qsizetype at = arguments.indexOf(QString::fromLatin1(switchName));
    if (at < 0) return;
    // fail does not return, so nothing below runs from an installed location.
    if (!runsFromBuildTree()) fail(QString::fromLatin1(refusal));

    // Never a window on a screen: the pictures are drawn off screen on every machine.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Stays 1 if run never assigns it.
    int status = 1;
    {
        // Scoped in the block so the application is destroyed before std::exit, which does not run
        // destructors of local objects.
        QApplication app(argc, argv);
        QApplication::setApplicationName(Bundle::name());
        QApplication::setQuitOnLastWindowClosed(false);
        StateGallery::registerStandardViews();
        status = run(arguments.mid(at + 1), StateGallery::states(), standardOutput());
    }
    std::exit(status);
}

} // namespace PanelRenderer
