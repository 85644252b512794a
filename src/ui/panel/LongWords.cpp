#include "ui/panel/LongWords.h"

#include <algorithm>
#include <cmath>
#include <QTextBoundaryFinder>

namespace LongWords {
namespace {

constexpr QChar kEllipsis(0x2026);

// At most `n` characters from the start of `word`, never ending inside a surrogate pair.
QStringView head(QStringView word, qsizetype n) {
    if (n < word.size() && n > 0 && word[n - 1].isHighSurrogate()) --n;
    return word.left(n);
}

// At most `n` characters from the end of `word`, never starting inside a surrogate pair.
QStringView tail(QStringView word, qsizetype n) {
    if (n < word.size() && n > 0 && word[word.size() - n].isLowSurrogate()) --n;
    return word.right(n);
}

QString fitWord(QStringView word, const QFontMetricsF& metrics, qreal width,
                Qt::TextElideMode mode) {
    // No glyph drawn in the panel is narrower than a pixel, so no more than this many
    // characters of a word's end can show: the rest is cut before anything is measured.
    const qsizetype room = qsizetype(std::ceil(width)) + 1;
    QString candidate;
    switch (mode) {
    case Qt::ElideLeft:
        candidate = word.size() > room ? kEllipsis + tail(word, room).toString() : word.toString();
        break;
    case Qt::ElideMiddle:
        candidate = word.size() > 2 * room
                        ? head(word, room).toString() + kEllipsis + tail(word, room).toString()
                        : word.toString();
        break;
    default:
        mode = Qt::ElideRight;
        candidate = word.size() > room ? head(word, room).toString() + kEllipsis : word.toString();
        break;
    }
    // Unchanged when it fits; a cut candidate that fits keeps the ellipsis it was given.
    return metrics.elidedText(candidate, mode, width);
}

} // namespace

QString fitted(const QString& text, const QFontMetricsF& metrics, qreal width,
               Qt::TextElideMode mode) {
    width = std::max<qreal>(1, width);
    // A run of no more characters than this many of the font's widest glyph surely fits.
    const qsizetype surelyFits = qsizetype(width / std::max<qreal>(1, metrics.maxWidth()));
    if (text.size() <= surelyFits) return text;

    QString out;
    qsizetype copied = 0; // what comes before this is in `out` already
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = breaks.toNextBoundary();
        if (end <= start) end = text.size();
        qsizetype wordEnd = end;
        while (wordEnd > start && text[wordEnd - 1].isSpace())
            --wordEnd;
        if (wordEnd - start > surelyFits) {
            const QStringView word = QStringView(text).mid(start, wordEnd - start);
            const QString fit = fitWord(word, metrics, width, mode);
            if (fit != word) {
                out += QStringView(text).mid(copied, start - copied);
                out += fit;
                copied = wordEnd;
            }
        }
        start = end;
    }
    if (copied == 0) return text;
    out += QStringView(text).mid(copied);
    return out;
}

} // namespace LongWords
