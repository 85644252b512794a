/*
 * Pure list rules for the picker over const inputs, each returning a new list or text; search
 * matches ignoring case, while ticking matches case exactly.
 */
#include "ui/settings/model/ProcessPickerModel.h"

namespace ProcessPickerModel {

QStringList filtered(const QStringList& names, const QString& search) {
    if (search.isEmpty()) return names;
    QStringList out;
    for (const QString& name : names)
        if (name.contains(search, Qt::CaseInsensitive)) out << name;
    return out;
}

bool isPicked(const QStringList& picked, const QString& name) {
    return picked.contains(name, Qt::CaseSensitive);
}

QStringList toggled(const QStringList& picked, const QString& name, bool on) {
    QStringList out = picked;
    // Appended even if already present; unticking then removes every copy at once.
    if (on)
        out << name;
    else
        out.removeAll(name);
    return out;
}

QString countText(const QStringList& picked) {
    return QString::number(picked.size()) + QStringLiteral(" picked");
}

} // namespace ProcessPickerModel
