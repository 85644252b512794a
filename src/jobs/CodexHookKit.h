#pragma once
// Codex's hook: our helper as its notify program, one top-level setting (under a comment of
// ours) in config.toml inside its settings folder, which CODEX_HOME may move away from
// <home>/.codex. The file is read with a TOML parser: our lines go in before its first table
// and come out again, every other byte stays as it was, and an edit is written only when the
// edited file parses to the same settings plus (or minus) exactly our notify.

#include "jobs/HookKit.h"

#include <optional>
#include <QByteArray>

class CodexHookKit : public HookKit {
public:
    static const QString id;      // "codex"
    static const QString comment; // the comment line above our notify line

    // Reasons of `Blocked`.
    static const QString otherNotify;
    static const QString unreadable;
    static const QString readOnly;
    static const QString unsafe; // the edit would not read back as exactly ours added or gone
    // The file does not parse; `line` is where the parser stopped (0 when it named none).
    static QString notToml(int line);

    QString agent() const override { return id; }
    QString name() const override { return QStringLiteral("Codex"); }
    QString folderVariable() const override { return QStringLiteral("CODEX_HOME"); }

    State state(const Place& place) const override;
    void install(const Place& place, Report& report, const QDateTime& now) const override;
    void remove(const Place& place, Report& report, const QDateTime& now) const override;
    std::shared_ptr<SpoolDetector> detector(std::shared_ptr<HookSpool> spool) const override;

    // Text helpers on the file's bytes, free of side effects.
    // The top-level notify setting as it is written, from its key to the end of its value; a
    // notify inside a table does not count. Absent when there is none or the text does not
    // parse.
    static std::optional<QString> notifyLine(const QByteArray& text);
    // Our comment and notify added before the first table (or at the end); absent when the text
    // does not parse, already sets notify, or the result would not be the same settings plus
    // exactly our notify.
    static std::optional<QByteArray> addNotify(const QByteArray& text, const QString& helper);
    // Our notify (and our comment above it) taken out; the text as it is when it holds no
    // notify of ours; absent when it does not parse or the result would not be the same
    // settings minus exactly our notify.
    static std::optional<QByteArray> removeNotify(const QByteArray& text);

protected:
    QString homeFolder() const override { return QStringLiteral(".codex"); }
    QString fileName() const override { return QStringLiteral("config.toml"); }
};
