#include "platform/ShownText.h"

#include <algorithm>

namespace ShownText {

bool isHidden(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E ||
           u == 0x200F || u == 0x061C || u == 0x200B || u == 0x2060 || u == 0xFEFF;
}

QString clean(const QString& text) {
    // Nearly every text holds none: it is handed back shared, with no copy made.
    if (std::none_of(text.begin(), text.end(), isHidden)) return text;
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!isHidden(c)) out += c;
    return out;
}

} // namespace ShownText
