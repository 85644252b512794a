#pragma once
// One setup problem that keeps the app from doing its job, with the one fix offered for it.
// Everything that lists setup problems shows and acts on this record.

#include <array>
#include <optional>
#include <QString>
#include <QUrl>
#include <utility>

struct SetupIssue {
    // Also the issue's identity: a list holds at most one issue of a kind. The raw values
    // (the case names) are what "setup.dismissed" stores.
    enum class Kind {
        guardrail,
        notifications,
        iCloudSignedOut,
        iCloudRestricted,
        iCloudNeedsAttention,
        iCloudUnreachable,
        unsignedBuild,
        loginItemApproval,
        launchAtLogin,
        lidBroken,
        lidNotInstalled,
        updateFeed,
        agentHooks,
    };

    struct Action {
        enum class Case {
            open, // opens `url`
            turnOnLaunchAtLogin,
            installLid,
            retryUpdates,
            openSettings,
            installAgentHooks,
        };
        Case kind = Case::openSettings;
        QUrl url; // only for `open`

        static Action open(const QUrl& url) { return Action{Case::open, url}; }
        static Action of(Case kind) { return Action{kind, {}}; }
        // Equal cases, and for `open` equal addresses.
        bool operator==(const Action& other) const {
            return kind == other.kind && (kind != Case::open || url == other.url);
        }
    };

    Kind kind = Kind::guardrail;
    QString symbol; // the system symbol drawn beside the issue
    QString title;
    QString detail;
    std::optional<std::pair<QString, Action>> action; // button label and fix
    bool urgent = false;
    bool dismissible = false;

    Kind id() const { return kind; }
    // Only the kind and the detail text count.
    bool operator==(const SetupIssue& other) const {
        return kind == other.kind && detail == other.detail;
    }

    static constexpr std::array<Kind, 13> allKinds{
        Kind::guardrail,        Kind::notifications,        Kind::iCloudSignedOut,
        Kind::iCloudRestricted, Kind::iCloudNeedsAttention, Kind::iCloudUnreachable,
        Kind::unsignedBuild,    Kind::loginItemApproval,    Kind::launchAtLogin,
        Kind::lidBroken,        Kind::lidNotInstalled,      Kind::updateFeed,
        Kind::agentHooks,
    };
    static QString rawValue(Kind kind);
    // None for a text that names no kind.
    static std::optional<Kind> fromRawValue(const QString& rawValue);
};
