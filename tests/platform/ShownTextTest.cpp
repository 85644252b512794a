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
