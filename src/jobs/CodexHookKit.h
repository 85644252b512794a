#pragma once
// Codex's hook: our helper as its notify program, one top-level line (under a comment of
// ours) in config.toml inside its settings folder, which CODEX_HOME may move away from
// <home>/.codex. The line edits leave every other byte of the file as it was.

#include "jobs/HookKit.h"

#include <optional>

class CodexHookKit : public HookKit {
public:
    static const QString id;      // "codex"
    static const QString comment; // the comment line above our notify line

    // Reasons of `Blocked`.
    static const QString otherNotify;
    static const QString unreadable;
    static const QString readOnly;

    QString agent() const override { return id; }
    QString name() const override { return QStringLiteral("Codex"); }
    QString folderVariable() const override { return QStringLiteral("CODEX_HOME"); }

    State state(const Place& place) const override;
    void install(const Place& place, Report& report, const QDateTime& now) const override;
    void remove(const Place& place, Report& report, const QDateTime& now) const override;
    std::shared_ptr<SpoolDetector> detector(std::shared_ptr<HookSpool> spool) const override;

    // Text helpers, free of side effects.
    // The top-level notify line (trimmed); a notify key inside a table does not count.
    static std::optional<QString> notifyLine(const QString& text);
    static QString addNotify(const QString& text, const QString& helper);
    static QString removeNotify(const QString& text);

protected:
    QString homeFolder() const override { return QStringLiteral(".codex"); }
    QString fileName() const override { return QStringLiteral("config.toml"); }
};
