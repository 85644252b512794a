/*
 * Turns each setup issue kind into the text that "setup.dismissed" stores, and such text back into
 * a kind, by a linear lookup over `allKinds`.
 */
#include "app/SetupIssue.h"

// Each kind maps to its own case name; these must stay distinct, as `fromRawValue` returns the
// first kind whose text matches.
QString SetupIssue::rawValue(Kind kind) {
    switch (kind) {
    case Kind::guardrail:
        return QStringLiteral("guardrail");
    case Kind::notifications:
        return QStringLiteral("notifications");
    case Kind::iCloudSignedOut:
        return QStringLiteral("iCloudSignedOut");
    case Kind::iCloudRestricted:
        return QStringLiteral("iCloudRestricted");
    case Kind::iCloudNeedsAttention:
        return QStringLiteral("iCloudNeedsAttention");
    case Kind::iCloudUnreachable:
        return QStringLiteral("iCloudUnreachable");
    case Kind::unsignedBuild:
        return QStringLiteral("unsignedBuild");
    case Kind::loginItemApproval:
        return QStringLiteral("loginItemApproval");
    case Kind::launchAtLogin:
        return QStringLiteral("launchAtLogin");
    case Kind::lidBroken:
        return QStringLiteral("lidBroken");
    case Kind::lidNotInstalled:
        return QStringLiteral("lidNotInstalled");
    case Kind::updateFeed:
        return QStringLiteral("updateFeed");
    case Kind::agentHooks:
        return QStringLiteral("agentHooks");
    }
    // Reached only for a value no case names; it gives an empty text.
    return {};
}

std::optional<SetupIssue::Kind> SetupIssue::fromRawValue(const QString& rawValue) {
    // The comparison is exact and case-sensitive, so "Guardrail" yields none rather than
    // `guardrail`.
    for (Kind k : allKinds)
        if (SetupIssue::rawValue(k) == rawValue) return k;
    return std::nullopt;
}
