/*
 * Turns outside text into escaped rich text so Qt shows it literally; empty text stays empty, so
 * no tooltip appears.
 */
#include "ui/panel/PlainToolTip.h"

#include <QTextDocument>

namespace PlainToolTip {

QString of(const QString& text) {
    if (text.isEmpty()) return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

} // namespace PlainToolTip
