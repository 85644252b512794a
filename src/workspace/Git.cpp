#include "workspace/Git.h"

#include "platform/CommandRunner.h"
#include "platform/PlatformFacts.h"
#include "platform/SmallFile.h"
#include "workspace/RepositoryAnswers.h"

#include <algorithm>
#include <atomic>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <vector>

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

std::optional<QStringList> filterDrivers(const QString& scopedNames) {
    // A trailing NUL ends the last name; what is left after splitting alternates scope, name.
    QStringList fields = scopedNames.split(QChar(u'\0'));
    if (!fields.isEmpty() && fields.last().isEmpty()) fields.removeLast();
    if (fields.size() % 2 != 0) return std::nullopt;
    QStringList names;
    for (qsizetype i = 0; i < fields.size(); i += 2) {
        // What the person or the system set up runs, as plain git runs it; so does what the
        // program's own environment passes on. Anything else is the repository's.
        const QString& scope = fields[i];
        if (scope == u"system" || scope == u"global" || scope == u"command") continue;
        // "filter.<name>.<key>": the name sits between the first and the last dot.
        const QString& entry = fields[i + 1];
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

namespace {

std::atomic<int> firstLimitMs{TimeLimits{}.firstMs};
std::atomic<int> answeredLimitMs{TimeLimits{}.answeredMs};

// Few enough that a refresh never floods the machine with git, enough that a stuck
// repository or two leave threads for the rest.
constexpr std::size_t kAskedAtOnce = 4;

} // namespace

TimeLimits timeLimits() {
    return {firstLimitMs.load(), answeredLimitMs.load()};
}

void setTimeLimits(const TimeLimits& limits) {
    firstLimitMs = limits.firstMs;
    answeredLimitMs = limits.answeredMs;
}

Repository::Repository(QString folder) : folder_(std::move(folder)) {
    const auto standing =
        RepositoryAnswers::shared().standing(folder_, RepositoryAnswers::Clock::now());
    stuck_ = standing.paused;
    limitMs_ = standing.answeredBefore ? answeredLimitMs.load() : firstLimitMs.load();
}

Repository::~Repository() {
    if (answeredAny_ && !stuck_) RepositoryAnswers::shared().answered(folder_);
}

std::optional<QByteArray> Repository::timed(const QStringList& args, int limitMs, int* exitStatus) {
    QElapsedTimer clock;
    clock.start();
    const auto result = platform::CommandRunner::current().run(
        QString::fromLatin1(PlatformFacts::git), args, limitMs);
    if (!result) {
        // The runner gives nothing both for a program it could not start, at once, and for
        // one it ended at the limit.
        if (clock.elapsed() >= limitMs) {
            stuck_ = true;
            RepositoryAnswers::shared().timedOut(folder_, RepositoryAnswers::Clock::now());
        }
        return std::nullopt;
    }
    answeredAny_ = true;
    *exitStatus = result->exitStatus;
    return result->output;
}

bool Repository::prepare() {
    prepared_ = true;
    if (!filesSafe(folder_)) {
        refused_ = true;
        return false;
    }
    // Reading config runs nothing. An included config file can still be a FIFO: the listing
    // gets a short limit of its own.
    int exitStatus = 0;
    const auto configNames =
        timed({QStringLiteral("-C"), folder_, QStringLiteral("config"), QStringLiteral("-z"),
               QStringLiteral("--show-scope"), QStringLiteral("--name-only"),
               QStringLiteral("--get-regexp"), QStringLiteral("^filter\\.")},
              std::min(filterListingTimeoutMs, limitMs_), &exitStatus);
    // Exits 1 when nothing matches; anything else (an option this git lacks, a config it
    // cannot parse) leaves the drivers unknown, and then nothing may run.
    if (!configNames || (exitStatus != 0 && exitStatus != 1)) {
        refused_ = true;
        return false;
    }
    const auto drivers = filterDrivers(QString::fromUtf8(*configNames));
    if (!drivers) {
        refused_ = true;
        return false;
    }
    drivers_ = *drivers;
    return true;
}

std::optional<QString> Repository::run(const QStringList& args) {
    if (stuck_ || refused_) return std::nullopt;
    if (!prepared_ && !prepare()) return std::nullopt;
    int exitStatus = 0;
    const auto output = timed(arguments(folder_, args, drivers_), limitMs_, &exitStatus);
    if (!output || exitStatus != 0) return std::nullopt;
    return QString::fromUtf8(*output);
}

std::optional<QString> run(const QString& folder, const QStringList& args) {
    return Repository(folder).run(args);
}

void askTogether(std::size_t count, const std::function<void(std::size_t)>& ask) {
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < count; i = next++)
            ask(i);
    };
    std::vector<std::thread> helpers;
    try {
        for (std::size_t i = 1; i < std::min(count, kAskedAtOnce); ++i)
            helpers.emplace_back(work);
    } catch (const std::system_error&) {
        // No thread to spare: the ones there are (this one at least) ask the rest.
    }
    work();
    for (std::thread& helper : helpers)
        helper.join();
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
