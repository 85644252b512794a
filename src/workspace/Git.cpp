#include "workspace/Git.h"

#include "platform/PlatformFacts.h"
#include "process/Shell.h"

namespace Git {

QStringList arguments(const QString& folder, const QStringList& args) {
    // Hooks never run either: only the self-test's commits and worktrees would start them,
    // and they belong to whoever wrote the person's git config, not to us.
    QStringList out{QStringLiteral("-C"), folder, QStringLiteral("-c"),
                    QStringLiteral("core.fsmonitor=false"), QStringLiteral("-c"),
                    QStringLiteral("core.hooksPath=/dev/null"), QStringLiteral("--no-optional-locks")};
    if (!args.isEmpty() && args.first() == u"diff") {
        out << args.first() << QStringLiteral("--no-ext-diff") << QStringLiteral("--no-textconv");
        out << args.mid(1);
    } else {
        out << args;
    }
    return out;
}

std::optional<QString> run(const QString& folder, const QStringList& args) {
    return Shell::run(QString::fromLatin1(PlatformFacts::git), arguments(folder, args), true);
}

} // namespace Git
