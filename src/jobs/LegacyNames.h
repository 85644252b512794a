#pragma once
// Carries an installation made under the program's former name over to the current names:
// the former support folder is moved or merged into the current one, the former helper is
// deleted, and the former hook commands in the agents' settings are rewritten (after a
// backup) to run the current helper; a helper an earlier version installed is brought up to
// date. Runs at every start; finds nothing to do once done.

#include <optional>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace LegacyNames {

inline const QString oldFolder = QStringLiteral("Sondrel");
inline const QString oldProduct = QStringLiteral("Sondrel");
inline const QString oldMarker = QStringLiteral("sondrel-agent-event");

struct Report {
    bool moved = false;    // the former support folder existed and was moved or merged
    QStringList rewritten; // settings files rewritten, in the hook kits' order
    bool operator==(const Report&) const = default;
};

// Never fails: a step that cannot be done is skipped.
Report migrate(const QString& home, const std::optional<QString>& codexHome, const QDateTime& now);

// Prints one "PASS legacy names: ..." or "FAIL legacy names: ..." line per case.
bool selfTest();

} // namespace LegacyNames
