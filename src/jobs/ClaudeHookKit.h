#pragma once
// Claude Code's hooks: our helper registered for seven hook events in
// <home>/.claude/settings.json, edited with the format-preserving JSON editor so that adding
// and then removing them gives back the person's file byte for byte.

#include "jobs/HookKit.h"

#include <optional>
#include <QByteArray>
#include <QJsonObject>

class ClaudeHookKit : public HookKit {
public:
    static const QString id; // "claude"
    static const QStringList events;

    // Reasons of `Blocked`.
    static const QString notPlainJson;
    static const QString unreadable;
    static const QString twoHooks;       // two "hooks" keys: an edit would hit the shadowed one
    static const QString hooksNotObject; // "hooks" is an array, null, ...
    static const QString readOnly;       // no write permission for the owner

    QString agent() const override { return id; }
    QString name() const override { return QStringLiteral("Claude Code"); }

    State state(const Place& place) const override;
    void install(const Place& place, Report& report, const QDateTime& now) const override;
    void remove(const Place& place, Report& report, const QDateTime& now) const override;
    std::shared_ptr<SpoolDetector> detector(std::shared_ptr<HookSpool> spool) const override;

    // Text helpers, free of side effects.
    static bool hasOurs(const QJsonObject& settings);
    // Adds our group to the seven events; absent when the document does not parse or has no
    // object root.
    static std::optional<QByteArray> addHooks(const QByteArray& text, const QString& command);
    // Removes our hooks again; absent when the document does not parse.
    static std::optional<QByteArray> removeHooks(const QByteArray& text);

protected:
    QString homeFolder() const override { return QStringLiteral(".claude"); }
    QString fileName() const override { return QStringLiteral("settings.json"); }
};
