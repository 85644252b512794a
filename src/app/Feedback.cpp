/*
 * Builds the system line for feedback mail from the leading dotted numbers of the distribution's
 * version, falling back to the kernel's, padded to three parts.
 */
#include "app/Feedback.h"

#include <QSysInfo>

namespace Feedback {

std::optional<QString> versionTriple(const QString& text) {
    qint64 parts[3] = {0, 0, 0};
    int found = 0;
    qsizetype i = 0;
    while (found < 3) {
        qsizetype b = i;
        // ASCII digits only, since isDigit also accepts digits of other scripts.
        while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128)
            ++i;
        if (i == b) break;
        bool ok = false;
        const qint64 v = text.mid(b, i - b).toLongLong(&ok);
        // A run too long for 64 bits fails here and ends the scan, keeping the parts already read.
        if (!ok) break;
        parts[found++] = v;
        // Stops at the first character that is no dot: "6.1.0-18" yields 6, 1, 0.
        if (i >= text.size() || text[i] != u'.') break;
        ++i;
    }
    if (found == 0) return std::nullopt;
    return QString::number(parts[0]) + u'.' + QString::number(parts[1]) + u'.' +
           QString::number(parts[2]);
}

QString system(const QString& name) {
    // The distribution's release is the system's version; a rolling release without one
    // falls back to the kernel's.
    auto version = versionTriple(QSysInfo::productVersion());
    if (!version) version = versionTriple(QSysInfo::kernelVersion());
    // "0.0.0" only when neither text starts with a number.
    return name + u' ' + version.value_or(QStringLiteral("0.0.0"));
}

} // namespace Feedback
