// Panel text given words of any length: a word wider than its line is cut to it, at the end
// the view asks for, and the lines of a paragraph cost what a short text's do.

#include "ui/panel/LongWords.h"
#include "ui/panel/PanelFont.h"
#include "ui/panel/PanelParagraph.h"

#include <gtest/gtest.h>
#include <QFontMetricsF>

namespace {

const QChar kEllipsis(0x2026);
constexpr int kWidth = 200;

QString huge(QChar c) {
    return QString(300'000, c);
}

} // namespace

TEST(LongWords, OnlyAWordWiderThanTheLineIsCutAtTheEndAsked) {
    const QFontMetricsF metrics(PanelFont::make(10.5));
    const QString sentence = QStringLiteral("Claude Code is waiting for approval in storefront, "
                                            "which has run for an hour and ten minutes now.");
    const QString ideographs =
        QString::fromUtf8("这是一个很长的中文句子没有任何空格但是每个字之间都"
                          "可以换行所以它不需要被截断");
    for (const QString& text : {QStringLiteral("Wants to use Bash"), sentence, ideographs})
        EXPECT_EQ(LongWords::fitted(text, metrics, kWidth, Qt::ElideRight), text);

    const QString word = "start" + huge(u'x') + "end";
    const struct {
        Qt::TextElideMode mode;
        QString starts, ends;
    } cases[] = {
        {Qt::ElideRight, "Wants to use start", QString(kEllipsis) + "  then"},
        {Qt::ElideNone, "Wants to use start", QString(kEllipsis) + "  then"},
        {Qt::ElideMiddle, "Wants to use start", "end  then"},
        {Qt::ElideLeft, QString("Wants to use ") + kEllipsis, "end  then"},
    };
    for (const auto& c : cases) {
        const QString out =
            LongWords::fitted("Wants to use " + word + "  then", metrics, kWidth, c.mode);
        EXPECT_TRUE(out.startsWith(c.starts)) << c.mode;
        EXPECT_TRUE(out.endsWith(c.ends)) << c.mode;
        EXPECT_TRUE(out.contains(kEllipsis)) << c.mode;
        const QString cut = out.mid(13, out.size() - 13 - 6);
        EXPECT_LE(metrics.horizontalAdvance(cut), kWidth) << c.mode;
        EXPECT_GT(metrics.horizontalAdvance(cut), kWidth * 0.8) << c.mode << " uses the line";
    }
}

TEST(LongWords, AParagraphStartsAHugeWordWhereItStandsAndCutsItWhereTheLinesRunOut) {
    // A tool's name longer than the line shares the first line with "Wants to use" and runs on
    // into the next, never moved whole onto a line of its own.
    const QString name = "mcp__storefront_checkout__" + huge(u'T');
    for (int maxLines : {2, 0}) {
        SCOPED_TRACE(maxLines);
        PanelParagraph note("Wants to use " + name, 10.5);
        note.setMaximumLines(maxLines);
        const QFontMetricsF metrics(note.font());
        const QStringList lines = note.lines(kWidth);
        ASSERT_GE(lines.size(), 2);
        EXPECT_TRUE(lines[0].startsWith("Wants to use mcp__storefront")) << lines[0].toStdString();
        EXPECT_GT(metrics.horizontalAdvance(lines[0]), kWidth * 0.8) << "the first line is used";
        for (const QString& line : lines) {
            EXPECT_LE(metrics.horizontalAdvance(line), kWidth);
            EXPECT_FALSE(line.contains(LongWords::softBreak));
        }
        EXPECT_TRUE(lines[1].endsWith("TTT") || lines[1].endsWith(QString("TTT") + kEllipsis))
            << lines[1].toStdString();
        EXPECT_TRUE(lines.last().endsWith(kEllipsis));
        // Two lines allowed: cut where they run out, the second one full.
        if (maxLines == 2) {
            ASSERT_EQ(lines.size(), 2);
            EXPECT_GT(metrics.horizontalAdvance(lines[1]), kWidth * 0.8);
        }
        const qreal lineHeight = metrics.lineSpacing();
        EXPECT_EQ(note.heightForWidth(kWidth), int(std::ceil(lines.size() * lineHeight)));
    }
    // A word that fits its line still moves whole to the next one.
    PanelParagraph shortName("Wants to use a_tool_name_of_moderate_length", 10.5);
    const QStringList lines = shortName.lines(kWidth);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "Wants to use");
    EXPECT_EQ(lines[1], "a_tool_name_of_moderate_length");
}

TEST(LongWords, TheLastLineAllowedReadsAsIfEveryLineWereLaidOut) {
    // What the lines allowed show is the same whether the rest is laid out or not: the last
    // line holds the start of all the rest, joined and cut at its end.
    const QString texts[] = {
        QStringLiteral("Claude Code is waiting for approval in storefront, which has run for an "
                       "hour and ten minutes now, and it will not go on until you answer it."),
        // Lines that end where the text breaks them, short enough to join on one.
        QStringLiteral("a\u2028b\u2028c\u2028d\u2028e\u2028f\u2028g\u2028h"),
        QStringLiteral("one two\u2028three\u2028\u2028four five six seven eight nine ten"),
        "short then " + huge(u'w') + " and more words after it to wrap onto further lines",
    };
    for (const QString& text : texts) {
        PanelParagraph all(text, 10.5);
        const QStringList every = all.lines(kWidth);
        ASSERT_GT(every.size(), 2) << text.left(40).toStdString();
        PanelParagraph two(text, 10.5);
        two.setMaximumLines(2);
        // Lines join with a space, but where the long word runs on from one to the next.
        QString rest = every[1];
        for (qsizetype i = 2; i < every.size(); ++i) {
            const bool runsOn = every[i - 1].endsWith(u'w') &&
                                (every[i].startsWith(u'w') || every[i].startsWith(kEllipsis));
            rest += (runsOn ? QString() : QStringLiteral(" ")) + every[i];
        }
        EXPECT_EQ(two.lines(kWidth),
                  QStringList({every[0],
                               QFontMetricsF(two.font()).elidedText(rest, Qt::ElideRight, kWidth)}))
            << text.left(40).toStdString();
    }
}
