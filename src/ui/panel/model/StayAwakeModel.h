#pragma once
// The stay-awake card: the three modes, a one-line summary, the timed holds and the lid row
// (a switch once the lid-closed mode works, a set-up button on a machine with a lid before
// that, nothing on a machine without one).

#include <optional>
#include <QString>
#include <QStringList>
#include <vector>

struct AwakeState;

struct StayAwakeModel {
    // The values of the mode control.
    static constexpr int off = 0;
    static constexpr int whileAgentsRun = 1;
    static constexpr int always = 2;

    struct Duration {
        QString label;
        std::optional<double> seconds; // every row has one
        bool operator==(const Duration&) const = default;
    };
    enum class LidRow { none, lidSwitch, setUp };

    // "30m", "1h", "2h", "8h", in this order.
    static const std::vector<Duration>& durations();

    QString modeLabel = QStringLiteral("Stay awake"); // the control's own label, not drawn
    QStringList modes = {QStringLiteral("Off"), QStringLiteral("While agents run"),
                         QStringLiteral("Always")};
    int mode = off;
    QString summary;
    QString caption = QStringLiteral("Keep awake for");
    LidRow lidRow = LidRow::none;
    QString lidText = QStringLiteral("Even with the lid closed");
    bool lidOn = false;
    QString setUpLabel = QStringLiteral("Set up…");
    // Under the set-up row once pressing it gave no lid-closed mode: what was asked and why
    // it could not be done.
    std::optional<QString> lidNote;
    QString setUpHelp = QStringLiteral(
        "Asks the system to ignore the lid while the computer is kept awake; no password.");

    bool operator==(const StayAwakeModel&) const = default;

    static StayAwakeModel make(const AwakeState& state);
    // A manual hold (timed or not) reads as "Always", else watched agents as "While agents
    // run", else "Off".
    static int modeValue(const AwakeState& state);
    // The text with its first character in upper case.
    static QString capitalizedFirst(const QString& text);
    // The note for a refused set-up, `why` in a few words ("logind refused (…)").
    static QString refusalNote(const QString& why);
};
