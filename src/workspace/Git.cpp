#include "workspace/Git.h"

#include "platform/CommandRunner.h"
#include "platform/PlatformFacts.h"
#include "platform/SmallFile.h"
#include "process/Shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>

namespace Git {
namespace {

// What lstat-free `stat` finds at `path`: 0 when nothing is there.
mode_t modeAt(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode;
}

// Present and anything but a regular file: git would open it and wait on a FIFO for good.
bool unsafeFile(const QString& path) {
    const mode_t mode = modeAt(path);
    return mode != 0 && !S_ISREG(mode);
}

// The git folder a run in `gitDir` reads first, and the common folder it names: each of HEAD,
// config, config.worktree and commondir must be a regular file when present.
bool gitFolderSafe(const QString& gitDir, int depth = 0) {
    for (const char* name : {"HEAD", "config", "config.worktree", "commondir"})
        if (unsafeFile(gitDir + u'/' + QString::fromLatin1(name))) return false;
    const QString commondirFile = gitDir + QStringLiteral("/commondir");
    if (depth > 0 || modeAt(commondirFile) == 0) return true;
    const auto named = SmallFile::text(commondirFile, 4096);
    if (!named) return false;
    QString common = named->trimmed();
    if (common.isEmpty()) return true;
    if (!common.startsWith(u'/')) common = gitDir + u'/' + common;
    if (!S_ISDIR(modeAt(common))) return true; // git gives up on its own
    return gitFolderSafe(common, depth + 1);
}

} // namespace

bool filesSafe(const QString& folder) {
    // Git looks for its folder from `folder` upwards, as here: a ".git" folder, a ".git" file
    // naming one, or a folder that is itself a repository.
    QString at = QDir(folder).absolutePath();
    for (int up = 0; up < 256; ++up) {
        const QString dotGit = at + QStringLiteral("/.git");
        const mode_t mode = modeAt(dotGit);
        if (S_ISDIR(mode)) return gitFolderSafe(dotGit);
        if (mode != 0) {
            if (!S_ISREG(mode)) return false;
            const auto pointer = SmallFile::text(dotGit, 4096);
            if (!pointer) return false;
            const QString line = pointer->section(u'\n', 0, 0).trimmed();
            if (!line.startsWith(QStringLiteral("gitdir:"))) return true; // git refuses it
            QString gitDir = line.mid(7).trimmed();
            if (!gitDir.startsWith(u'/')) gitDir = at + u'/' + gitDir;
            if (!S_ISDIR(modeAt(gitDir))) return true;
            return gitFolderSafe(gitDir);
        }
        if (S_ISDIR(modeAt(at + QStringLiteral("/objects"))) &&
            S_ISDIR(modeAt(at + QStringLiteral("/refs"))) && modeAt(at + QStringLiteral("/HEAD")))
            return gitFolderSafe(at);
        if (at == u'/' || at.isEmpty()) return true;
        at = QFileInfo(at).path();
    }
    return true;
}

QStringList arguments(const QString& folder, const QStringList& args,
                      const QStringList& filterDrivers) {
    // Hooks never run either: only the self-test's commits and worktrees would start them,
    // and they belong to whoever wrote the person's git config, not to us.
    QStringList out{QStringLiteral("-C"), folder,
                    QStringLiteral("-c"), QStringLiteral("core.fsmonitor=false"),
                    QStringLiteral("-c"), QStringLiteral("core.hooksPath=/dev/null")};
    // An empty command is no filter at all; "required" would turn that into a failure.
    for (const QString& name : filterDrivers)
        for (const char* key : {"clean=", "smudge=", "process=", "required=false"})
            out << QStringLiteral("-c")
                << QStringLiteral("filter.") + name + u'.' + QString::fromLatin1(key);
    out << QStringLiteral("--no-optional-locks");
    // A submodule's own config and attributes can name filters of their own, which the names
    // emptied above do not reach: git looks inside a submodule only to say that its files
    // changed, so it is not asked to. A submodule moved to another commit still shows.
    const QString ignoreDirtySubmodules = QStringLiteral("--ignore-submodules=dirty");
    if (!args.isEmpty() && args.first() == u"diff") {
        out << args.first() << QStringLiteral("--no-ext-diff") << QStringLiteral("--no-textconv")
            << ignoreDirtySubmodules;
        out << args.mid(1);
    } else if (!args.isEmpty() && args.first() == u"status") {
        out << args.first() << ignoreDirtySubmodules << args.mid(1);
    } else {
        out << args;
    }
    return out;
}

std::optional<QStringList> filterDrivers(const QString& configNames) {
    QStringList names;
    for (const QString& entry : configNames.split(QChar(u'\0'), Qt::SkipEmptyParts)) {
        // "filter.<name>.<key>": the name sits between the first and the last dot.
        const qsizetype first = entry.indexOf(u'.');
        const qsizetype last = entry.lastIndexOf(u'.');
        if (first < 0 || last <= first + 1) continue; // "filter.<key>" names no driver
        const QString name = entry.mid(first + 1, last - first - 1);
        // git splits a "-c" pair at its first "=", and a name that did not decode would be
        // passed back as some other name: either would leave the real driver in force.
        if (name.contains(u'=') || name.contains(QChar(0xFFFD)) || name.contains(u'\n'))
            return std::nullopt;
        if (!names.contains(name)) names << name;
    }
    return names;
}

std::optional<QString> run(const QString& folder, const QStringList& args) {
    if (!filesSafe(folder)) return std::nullopt;
    const QString git = QString::fromLatin1(PlatformFacts::git);
    // Exits 1 when nothing matches, so its status is not required; reading config runs nothing.
    // An included config file can still be a FIFO: the listing gets a short limit of its own.
    const auto configNames = platform::CommandRunner::current().run(
        git,
        {QStringLiteral("-C"), folder, QStringLiteral("config"), QStringLiteral("-z"),
         QStringLiteral("--name-only"), QStringLiteral("--get-regexp"),
         QStringLiteral("^filter\\.")},
        filterListingTimeoutMs);
    if (!configNames) return std::nullopt;
    const auto drivers = filterDrivers(QString::fromUtf8(configNames->output));
    if (!drivers) return std::nullopt;
    return Shell::run(git, arguments(folder, args, *drivers), true);
}

ScratchRepository::ScratchRepository(const QString& prefix) {
    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/") + prefix +
                          QStringLiteral("-XXXXXX"));
    scratch.setAutoRemove(false);
    if (!scratch.isValid()) return;
    root_ = QFileInfo(scratch.path()).canonicalFilePath();
    if (root_.isEmpty()) root_ = scratch.path();
    shop = root_ + QStringLiteral("/shop");
    feature = root_ + QStringLiteral("/shop-feature-x");
    QDir().mkpath(shop);
    made_ =
        run(shop, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"),
                   QStringLiteral("main")}) &&
        run(shop, {QStringLiteral("-c"), QStringLiteral("user.email=selftest@example.invalid"),
                   QStringLiteral("-c"), QStringLiteral("user.name=t"), QStringLiteral("-c"),
                   QStringLiteral("commit.gpgsign=false"), QStringLiteral("commit"),
                   QStringLiteral("--no-verify"), QStringLiteral("-q"),
                   QStringLiteral("--allow-empty"), QStringLiteral("-m"), QStringLiteral("x")}) &&
        run(shop, {QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("-q"),
                   QStringLiteral("-b"), QStringLiteral("feat/x"), feature});
}

ScratchRepository::~ScratchRepository() {
    if (!root_.isEmpty()) QDir(root_).removeRecursively();
}

} // namespace Git
