#include "platform/ShownText.h"

#include <gtest/gtest.h>

TEST(ShownText, HiddenCharactersGoAndEverythingElseStays) {
    struct Case {
        QString in, out;
    };
    const Case cases[] = {
        {QStringLiteral("/tmp/\u202egnp.exe"), "/tmp/gnp.exe"},
        // Every embedding, override, isolate and mark.
        {QStringLiteral("a\u202ab\u202bc\u202cd\u202de\u202ef\u2066g\u2067h\u2068i\u2069j\u200ek"
                        "\u200fl\u061cm"),
         "abcdefghijklm"},
        // The zero-width space, the word joiner and the byte-order mark join or split words
        // unseen.
        {QStringLiteral("we\u200Bbx \u2060a\uFEFFb\uFEFF"), "webx ab"},
        // Joiners, emoji sequences and right-to-left text itself are no disguise.
        {QStringLiteral(
             "\U0001F469\u200D\U0001F4BB \u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645"),
         QStringLiteral(
             "\U0001F469\u200D\U0001F4BB \u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645")},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShownText::clean(c.in), c.out) << c.in.toStdString();
}

// Each code point between two letters: the invisible ones go, the line and paragraph separators
// become a space, and the ones emoji and scripts are built with stay.
TEST(ShownText, CodePoints) {
    const auto between = [](char32_t c) { return u'a' + QString::fromUcs4(&c, 1) + u'b'; };
    const char32_t gone[] = {0x00AD, 0x061C, 0x115F, 0x180E,  0x200B,  0x200E,  0x200F, 0x202A,
                             0x202E, 0x2060, 0x2061, 0x2062,  0x2063,  0x2064,  0x2066, 0x2069,
                             0x3164, 0xFEFF, 0xFFA0, 0xE0000, 0xE0001, 0xE0041, 0xE007F};
    for (char32_t c : gone) {
        EXPECT_TRUE(ShownText::isHidden(c)) << std::hex << uint32_t(c);
        EXPECT_EQ(ShownText::clean(between(c)), "ab") << std::hex << uint32_t(c);
    }
    for (char32_t c : {U'\u2028', U'\u2029'})
        EXPECT_EQ(ShownText::clean(between(c)), "a b") << std::hex << uint32_t(c);
    // The joiners, a variation selector, ordinary spaces and breaks, and the code points just
    // outside the ranges that go.
    const char32_t kept[] = {0x200C, 0x200D, 0xFE0F,  0x0020,  0x000A, 0x2065,
                             0x202F, 0x00AC, 0xE0080, 0xE0100, 0x1F600};
    for (char32_t c : kept) {
        EXPECT_FALSE(ShownText::isHidden(c)) << std::hex << uint32_t(c);
        EXPECT_EQ(ShownText::clean(between(c)), between(c)) << std::hex << uint32_t(c);
    }
    // A word smuggled in tag characters goes whole; a lone surrogate stays as it came.
    const char32_t smuggled[] = {U'o', U'k', 0xE0069, 0xE0067, 0xE006E, U'!'};
    EXPECT_EQ(ShownText::clean(QString::fromUcs4(smuggled, 6)), "ok!");
    // The flags of England, Scotland and Wales are spelt in tags and stay whole; a black flag
    // carrying any other tags loses them.
    const QString wales =
        QStringLiteral("\U0001F3F4\U000E0067\U000E0062\U000E0077\U000E006C\U000E0073\U000E007F");
    EXPECT_EQ(ShownText::clean(QStringLiteral("cymru ") + wales + QStringLiteral("\u200B")),
              QStringLiteral("cymru ") + wales);
    const QString england =
        QStringLiteral("\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F");
    EXPECT_EQ(ShownText::clean(england + england), england + england);
    EXPECT_EQ(ShownText::clean(QStringLiteral("\U0001F3F4\U000E0068\U000E0069\U000E007F")),
              QStringLiteral("\U0001F3F4"));
    EXPECT_EQ(ShownText::clean(england.chopped(2)), QStringLiteral("\U0001F3F4"));
    const QString lone = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("\u2028b");
    EXPECT_EQ(ShownText::clean(lone), QStringLiteral("a") + QChar(0xD800) + QStringLiteral(" b"));
}
