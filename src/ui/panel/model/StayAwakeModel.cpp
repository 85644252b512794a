/*
 * Builds the stay-awake card from an awake state: the mode, the capitalised summary, the lid row,
 * and a refusal note that appears only under the set-up row.
 */
#include "ui/panel/model/StayAwakeModel.h"

#include "ui/panel/model/AwakeMode.h"
#include "ui/panel/model/AwakeState.h"

const std::vector<StayAwakeModel::Duration>& StayAwakeModel::durations() {
    static const std::vector<Duration> table = {
        {QStringLiteral("30m"), 1800},
        {QStringLiteral("1h"), 3600},
        {QStringLiteral("2h"), 7200},
        {QStringLiteral("8h"), 28800},
    };
    return table;
}

StayAwakeModel StayAwakeModel::make(const AwakeState& s) {
    StayAwakeModel m;
    m.mode = modeValue(s);
    m.summary = capitalizedFirst(AwakeMode::summary(s));
    // A ready lid mode wins over the battery check, and with neither the row stays none.
    if (s.lidSupportReady)
        m.lidRow = LidRow::lidSwitch;
    else if (s.hasBattery)
        m.lidRow = LidRow::setUp;
    m.lidOn = s.lidOverride;
    // The note shows only under the set-up button; an empty refusal means no note.
    if (m.lidRow == LidRow::setUp && !s.lidSetupRefusal.isEmpty())
        m.lidNote = refusalNote(s.lidSetupRefusal);
    return m;
}

QString StayAwakeModel::refusalNote(const QString& why) {
    return QStringLiteral("Asked the system to keep this computer awake with the lid closed, "
                          "but it can't: ") +
           why + u'.';
}

int StayAwakeModel::modeValue(const AwakeState& s) {
    // A manual hold wins even while the watcher is enabled.
    if (s.manualOn) return always;
    if (s.watcherEnabled) return whileAgentsRun;
    return off;
}

QString StayAwakeModel::capitalizedFirst(const QString& text) {
    if (text.isEmpty()) return text;
    return text.left(1).toUpper() + text.mid(1);
}
