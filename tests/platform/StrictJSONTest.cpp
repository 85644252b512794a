/*
 * Tests StrictJSON on raw bytes. isValid accepts only one complete JSON value in strict syntax,
 * object accepts only a top-level object, and decodeString turns one quoted JSON string, escapes
 * included, into a QString.
 */
#include "platform/StrictJSON.h"

#include <gtest/gtest.h>

TEST(StrictJSON, VerdictOnPlainJson) {
    struct Case {
        QByteArray doc;
        bool valid;
    };
    // Rejected: blank input, trailing text, comments, trailing commas, unknown escapes, a raw tab
    // inside a string, leading zeros, a bare decimal point, a byte-order mark and malformed UTF-8.
    // Well-formed multibyte UTF-8 passes.
    const Case cases[] = {
        {"{}", true},
        {" {\"a\": [1, -2.5e3, true, false, null, \"\\u00e9\\n\"]}\r\n", true},
        {"[]", true},
        {"", false},
        {"  \n", false},
        {"{} x", false},
        {"// c\n{}", false},
        {"{\"a\":1,}", false},
        {"[1,]", false},
        {"[\"\\q\"]", false},
        {"[\"a\tb\"]", false},
        {"[01]", false},
        {"[1.]", false},
        {"[tru]", false},
        {"\xEF\xBB\xBF{}", false},
        {"[\"\xFF\"]", false},
        {"[\"\xED\xA0\x80\"]", false},
        {"[\"\xC3\xA9\"]", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrictJSON::isValid(c.doc), c.valid) << c.doc.constData();
    EXPECT_TRUE(StrictJSON::object("{\"a\":1}"));
    EXPECT_FALSE(StrictJSON::object("[1]"));
}

TEST(StrictJSON, DecodesOneString) {
    // A surrogate-pair escape joins into one character. Trailing space, a bad escape or a missing
    // closing quote makes the result empty.
    EXPECT_EQ(StrictJSON::decodeString("\"a\\\"\\u0041\\ud83d\\ude00\""), QStringLiteral("a\"A😀"));
    EXPECT_FALSE(StrictJSON::decodeString("\"a\\x\""));
    EXPECT_FALSE(StrictJSON::decodeString("\"a\" "));
    EXPECT_FALSE(StrictJSON::decodeString("\"a"));
}
