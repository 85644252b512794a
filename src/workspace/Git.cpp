#include "workspace/Git.h"

#include "platform/PlatformFacts.h"
#include "process/Shell.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace Git {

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
    if (!args.isEmpty() && args.first() == u"diff") {
        out << args.first() << QStringLiteral("--no-ext-diff") << QStringLiteral("--no-textconv");
        out << args.mid(1);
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
    const QString git = QString::fromLatin1(PlatformFacts::git);
    // Exits 1 when nothing matches, so its status is not required; reading config runs nothing.
    const auto configNames =
        Shell::run(git, {QStringLiteral("-C"), folder, QStringLiteral("config"),
                         QStringLiteral("-z"), QStringLiteral("--name-only"),
                         QStringLiteral("--get-regexp"), QStringLiteral("^filter\\.")});
    if (!configNames) return std::nullopt;
    const auto drivers = filterDrivers(*configNames);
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
    made_ = run(shop, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"),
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
