#pragma once
// Spaces and tabs, the only blanks that the files and tool outputs read here put around their
// values (a line break ends a line; other Unicode spaces are text).

#include <QStringView>

namespace Blanks {

inline bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

// `text` without the spaces and tabs at either end.
inline QStringView trimmed(QStringView text) {
    qsizetype b = 0, e = text.size();
    while (b < e && isBlank(text[b]))
        ++b;
    while (e > b && isBlank(text[e - 1]))
        --e;
    return text.mid(b, e - b);
}

} // namespace Blanks
