/*
 * A row's identity, its second line, and the test for names fit to title a row.
 */
#include "machine/ProcessRow.h"

QString ProcessRow::id() const {
    return title + icon.value_or(QString()) + dir.value_or(QString());
}

std::optional<QString> ProcessRow::subtitle() const {
    if (parts)
        if (auto line = AppPart::line(*parts)) return line;
    if (!members.empty()) {
        QStringList list(members.begin(), members.end());
        return list.join(QStringLiteral(", "));
    }
    if (place) return place;
    if (pkg) return pkg;
    return dir;
}

bool ProcessRow::usableAppName(const QString& name) {
    // Example: "Text Editor" passes for its space; "org.example.editor" fails.
    return name.contains(u' ') || !name.contains(u'.');
}
