#include "platform/ShownText.h"

namespace ShownText {
namespace {

bool breaksLine(char32_t c) {
    return c == 0x2028 || c == 0x2029;
}

// The length, in UTF-16 units, of the flag of England, Scotland or Wales that starts at `at`
// (a black flag, its region spelt in tag letters, then the cancel tag), or 0. These three are
// the only tag sequences emoji have; any other run of tags is hidden text and goes.
qsizetype subdivisionFlagAt(const QString& text, qsizetype at) {
    static const QString flags[] = {
        QStringLiteral("\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F"),
        QStringLiteral("\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F"),
        QStringLiteral("\U0001F3F4\U000E0067\U000E0062\U000E0077\U000E006C\U000E0073\U000E007F"),
    };
    for (const QString& flag : flags)
        if (QStringView(text).mid(at).startsWith(flag)) return flag.size();
    return 0;
}

} // namespace

bool isHidden(char32_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E ||
           c == 0x200F || c == 0x061C || c == 0x200B || (c >= 0x2060 && c <= 0x2064) ||
           c == 0x180E || c == 0x00AD || c == 0xFEFF || c == 0x115F || c == 0x3164 || c == 0xFFA0 ||
           (c >= 0xE0000 && c <= 0xE007F);
}

QString clean(const QString& text) {
    // Nearly every text holds none: it is handed back shared, and a copy is begun only at the
    // first character that goes.
    QString out;
    bool copying = false;
    for (qsizetype i = 0; i < text.size();) {
        if (const qsizetype flag = text[i] == QChar(0xD83C) ? subdivisionFlagAt(text, i) : 0) {
            if (copying) out += QStringView(text).mid(i, flag);
            i += flag;
            continue;
        }
        qsizetype length = 1;
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            length = 2;
        }
        const bool hidden = isHidden(c), breaks = breaksLine(c);
        if ((hidden || breaks) && !copying) {
            out = text.left(i);
            out.reserve(text.size());
            copying = true;
        }
        if (copying && !hidden)
            out += breaks ? QStringView(u" ") : QStringView(text).mid(i, length);
        i += length;
    }
    return copying ? out : text;
}

} // namespace ShownText
