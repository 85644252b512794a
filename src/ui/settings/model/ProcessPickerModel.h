#pragma once
// The process picker's rules: which running programs are listed for a search, what ticking and
// unticking a name does to the picked list, and the count line.

#include <QString>
#include <QStringList>

namespace ProcessPickerModel {

// `names` as they are for an empty search; else those containing `search`, ignoring case, in
// their order.
QStringList filtered(const QStringList& names, const QString& search);
// Whether a row is ticked: the picked list holds exactly this name.
bool isPicked(const QStringList& picked, const QString& name);
// The picked list after ticking (appended at the end) or unticking (every equal entry removed,
// the others kept in order) `name`.
QStringList toggled(const QStringList& picked, const QString& name, bool on);
// "<count> picked": every stored name counts, running or not.
QString countText(const QStringList& picked);

} // namespace ProcessPickerModel
