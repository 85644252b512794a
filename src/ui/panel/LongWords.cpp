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

// `text` with each unbreakable run (its trailing spaces aside) of more than `surelyFits`
// characters replaced by what `replace` gives for it, or kept where that gives it back as it is.
template <typename Replace>
QString replaceLongRuns(const QString& text, qsizetype surelyFits, Replace replace) {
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
            const QString replaced = replace(word);
            if (replaced != word) {
                out += QStringView(text).mid(copied, start - copied);
                out += replaced;
                copied = wordEnd;
            }
        }
        start = end;
    }
    if (copied == 0) return text;
    out += QStringView(text).mid(copied);
    return out;
}

// A run of no more characters than this many of the font's widest glyph surely fits `width`.
qsizetype surelyFitting(const QFontMetricsF& metrics, qreal width) {
    return qsizetype(width / std::max<qreal>(1, metrics.maxWidth()));
}

} // namespace

QString fitted(const QString& text, const QFontMetricsF& metrics, qreal width,
               Qt::TextElideMode mode) {
    width = std::max<qreal>(1, width);
    return replaceLongRuns(text, surelyFitting(metrics, width),
                           [&](QStringView word) { return fitWord(word, metrics, width, mode); });
}

QString breakable(const QString& text, const QFontMetricsF& metrics, qreal width) {
    width = std::max<qreal>(1, width);
    return replaceLongRuns(text, surelyFitting(metrics, width), [&](QStringView word) {
        // No glyph is narrower than a pixel: a run of more characters than the line has pixels
        // is wider than it without being measured.
        if (word.size() <= qsizetype(width) && metrics.horizontalAdvance(word.toString()) <= width)
            return word.toString();
        QString out;
        out.reserve(word.size() * 2);
        const QString whole = word.toString();
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, whole);
        qsizetype from = 0;
        for (qsizetype to = graphemes.toNextBoundary(); to > 0 && to <= whole.size();
             to = graphemes.toNextBoundary()) {
            if (from > 0) out += softBreak;
            out += QStringView(whole).mid(from, to - from);
            from = to;
        }
        return out;
    });
}

} // namespace LongWords
