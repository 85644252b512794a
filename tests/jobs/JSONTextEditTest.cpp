/*
 * Tests JSONTextEdit, which parses a JSON byte buffer into nodes that carry byte offsets and then
 * edits those bytes in place, leaving all other text as it was. Each edit test parses, passes a
 * node from that parse to insertMember, appendElement, removeMember or removeElement, and then
 * compares bytes(). An edit shifts the offsets, so the tests parse again before each further edit.
 * The cases fix which broken input parse refuses, how new text takes its indentation and line
 * endings, and that inserting and then removing the same entry gives back the original bytes
 * exactly.
 */
#include "jobs/JSONTextEdit.h"

#include <gtest/gtest.h>

namespace {

using Node = JSONTextEdit::Node;

// Value builder for insertMember that ignores the indent it gets and always yields an empty
// object, so the expected text depends only on where and how the member is placed.
QString brace(const QString&) {
    return QStringLiteral("{}");
}

// The node reached from the root by member keys.
Node at(const JSONTextEdit& doc, std::initializer_list<const char*> keys) {
    // Nothing is checked here: the text must parse and every key must exist, because member()
    // gives an empty result for an absent key and that result is dereferenced.
    Node n = *doc.parse();
    // Each step moves to the member's value node, so {"hooks"} yields the object stored under
    // "hooks", not the member that holds it.
    for (const char* k : keys)
        n = n.member(QString::fromUtf8(k))->second->value;
    return n;
}

} // namespace

// The refused cases are faults in structure. The accepted ones show that parse checks brackets,
// commas, colons and quoted keys, but not the content of scalars, a bare ":" inside an array, or
// any text after the root value.
TEST(JSONTextEdit, ParsesOrRefuses) {
    struct Case {
        QByteArray doc;
        bool parses;
    };
    const Case cases[] = {
        {"", false},
        {" \n\t ", false},
        {"{\"a\":1,}", false},   // comma before the closing brace
        {"[\"abc", false},       // unterminated string
        {"{\"a\" 1}", false},    // missing colon
        {"{1:2}", false},        // key without quotation mark
        {"[1 2]", false},        // neither comma nor bracket
        {"{\"a\":[1,2}", false}, // wrong closing bracket
        {"[1,]", true},          // empty scalar as last element
        {"{\"a\":1} trailing", true},
        {"{\"a\":tru}", true}, // scalars are not validated
        {"[:]", true},
        {"\"s\"", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JSONTextEdit(c.doc).parse().has_value(), c.parses) << c.doc.constData();

    // "[1,]" is accepted as two elements, the second an empty span whose start equals its end,
    // which is what the checks below confirm.
    const JSONTextEdit trailingComma(QByteArray("[1,]"));
    const auto parsed = trailingComma.parse();
    ASSERT_TRUE(parsed);
    const auto* a = parsed->array();
    ASSERT_EQ(a->elements.size(), 2u);
    EXPECT_EQ(a->elements[1].start, a->elements[1].end);
}

TEST(JSONTextEdit, RecordsOffsetsAndDecodesKeys) {
    const JSONTextEdit doc(QByteArray("{ \"a\\u0042\" : [ 1 , \"x\" ] , \"b\\q\":2}"));
    const auto root = doc.parse();
    ASSERT_TRUE(root);
    const auto* o = root->object();
    ASSERT_EQ(o->members.size(), 2u);
    EXPECT_EQ(o->open, 0);
    EXPECT_EQ(o->members[0].key, QStringLiteral("aB"));
    // keyStart is the key's opening quote and valueEnd lies just past the value's closing bracket,
    // so the span includes the spaces and the colon between them.
    EXPECT_EQ(doc.slice(o->members[0].keyStart, o->members[0].valueEnd),
              QByteArray("\"a\\u0042\" : [ 1 , \"x\" ]"));
    EXPECT_EQ(o->members[1].key, QString()); // invalid escape decodes to the empty text
    const auto* arr = o->members[0].value.array();
    ASSERT_EQ(arr->elements.size(), 2u);
    EXPECT_EQ(doc.slice(arr->elements[1].start, arr->elements[1].end), QByteArray("\"x\""));
    // member() reports the member's position in the object, 0 for the first, and gives an empty
    // result when no member has that key.
    EXPECT_EQ(root->member(QStringLiteral("aB"))->first, 0);
    EXPECT_FALSE(root->member(QStringLiteral("zz")));
}

// 200000 opening brackets must make parse return no value instead of overflowing the stack, while
// 100 balanced levels must still parse.
TEST(JSONTextEdit, DeepNestingIsAParseErrorNotACrash) {
    EXPECT_FALSE(JSONTextEdit(QByteArray(200000, '[')).parse());
    const QByteArray ok = QByteArray(100, '[') + QByteArray(100, ']');
    EXPECT_TRUE(JSONTextEdit(ok).parse());
}

// The unit is the leading whitespace of the first indented line: four spaces, a tab, and three
// spaces when CRLF endings and a whitespace-only line come first. With no indented line it falls
// back to two spaces.
TEST(JSONTextEdit, IndentUnitFollowsTheFirstIndentedLine) {
    EXPECT_EQ(JSONTextEdit(QByteArray("{\n    \"a\": 1\n}")).indentUnit(), QStringLiteral("    "));
    EXPECT_EQ(JSONTextEdit(QByteArray("{\n\t\"a\": 1\n}")).indentUnit(), QStringLiteral("\t"));
    EXPECT_EQ(JSONTextEdit(QByteArray("{\"a\": 1}")).indentUnit(), QStringLiteral("  "));
    EXPECT_EQ(JSONTextEdit(QByteArray("{\r\n   \r\n   \"a\": 1\r\n}")).indentUnit(),
              QStringLiteral("   "));
}

// On a one-line object the member is appended after ", " on the same line, with the key quoted and
// ": " before the value.
TEST(JSONTextEdit, InsertMemberShapesAfterTheObject) {
    JSONTextEdit oneLine(QByteArray("{\"b\":1}"));
    oneLine.insertMember(*oneLine.parse(), QStringLiteral("k"), brace);
    EXPECT_EQ(oneLine.bytes(), QByteArray("{\"b\":1, \"k\": {}}"));

    // An empty object on its own line is opened up: the member goes on a new line one unit deeper
    // than the line holding "hooks" (2 + 2 spaces), and the closing brace moves to a new line at
    // that outer indent.
    JSONTextEdit empty(QByteArray("{\n  \"hooks\": {}\n}"));
    empty.insertMember(at(empty, {"hooks"}), QStringLiteral("k"), brace);
    EXPECT_EQ(empty.bytes(), QByteArray("{\n  \"hooks\": {\n    \"k\": {}\n  }\n}"));

    // The builder receives the new member's own indent (one tab), so it can indent the inner lines
    // of a multi-line value. The comma is placed after the closing bracket of the previous last
    // member.
    JSONTextEdit multi(QByteArray("{\n\t\"a\": 1,\n\t\"b\": [\n\t\t2\n\t]\n}"));
    multi.insertMember(*multi.parse(), QStringLiteral("k"), [](const QString& indent) {
        return QStringLiteral("<") + indent + QStringLiteral(">");
    });
    EXPECT_EQ(multi.bytes(),
              QByteArray("{\n\t\"a\": 1,\n\t\"b\": [\n\t\t2\n\t],\n\t\"k\": <\t>\n}"));

    // Inserted line breaks are plain "\n" even in a CRLF document; only the existing "\r\n"
    // sequences stay.
    JSONTextEdit crlf(QByteArray("{\r\n  \"a\": {}\r\n}\r\n"));
    crlf.insertMember(at(crlf, {"a"}), QStringLiteral("k"), brace);
    EXPECT_EQ(crlf.bytes(), QByteArray("{\r\n  \"a\": {\n    \"k\": {}\n  }\r\n}\r\n"));

    // insertMember on an array node changes nothing.
    JSONTextEdit wrongKind(QByteArray("[1]"));
    wrongKind.insertMember(*wrongKind.parse(), QStringLiteral("k"), brace);
    EXPECT_EQ(wrongKind.bytes(), QByteArray("[1]"));
}

// Each document is checked in compact, indented, CRLF and padded forms (one with trailing text).
// Inserting a multi-line value and then removing it must restore the original bytes, so the
// separators and indentation that insert adds must be exactly what remove cuts.
TEST(JSONTextEdit, InsertThenRemoveRoundTrips) {
    const QByteArray docs[] = {
        "{\"b\":1,\"a\":{\"x\":[1,2]}}",
        "{\n    \"a\": 1,\n    \"b\": {\n        \"c\": true\n    }\n}\n",
        "{\r\n  \"a\": 1\r\n}\r\n",
        "  {\"a\" : \"x\"}  trailing text",
    };
    for (const QByteArray& original : docs) {
        JSONTextEdit doc(original);
        // The member count before the insert is also the index the new, last member will have,
        // which removeMember uses below.
        const int count = int(doc.parse()->object()->members.size());
        doc.insertMember(*doc.parse(), QStringLiteral("new"), [](const QString& indent) {
            return QStringLiteral("[\n") + indent + QStringLiteral("  1\n") + indent + u']';
        });
        // Parsing after the insert catches separators or indents that would break the structure.
        ASSERT_TRUE(doc.parse()) << doc.bytes().constData();
        ASSERT_EQ(int(doc.parse()->object()->members.size()), count + 1);
        doc.removeMember(*doc.parse(), count);
        EXPECT_EQ(doc.bytes(), original);
    }
}

// The comma goes after the closing brace of the multi-line last element, and the new element gets
// its own line at the elements' two-space indent. removeElement(2) then cuts exactly that text
// again.
TEST(JSONTextEdit, AppendElementAfterAMultiLineLastElement) {
    const QByteArray original = "[\n  {\"a\": 1},\n  {\n    \"b\": 2\n  }\n]";
    JSONTextEdit doc(original);
    doc.appendElement(*doc.parse(), QStringLiteral("3"));
    EXPECT_EQ(doc.bytes(), QByteArray("[\n  {\"a\": 1},\n  {\n    \"b\": 2\n  },\n  3\n]"));
    doc.removeElement(*doc.parse(), 2);
    EXPECT_EQ(doc.bytes(), original);

    // In a one-line array the element is added after ", ".
    JSONTextEdit oneLine(QByteArray("[1, 2]"));
    oneLine.appendElement(*oneLine.parse(), QStringLiteral("3"));
    EXPECT_EQ(oneLine.bytes(), QByteArray("[1, 2, 3]"));

    // An array holding only whitespace becomes "[1]" outright. Removing the sole element leaves
    // "[]", so the original inner whitespace is not restored.
    JSONTextEdit empty(QByteArray("[ \n ]"));
    empty.appendElement(*empty.parse(), QStringLiteral("1"));
    EXPECT_EQ(empty.bytes(), QByteArray("[1]"));
    empty.removeElement(*empty.parse(), 0);
    EXPECT_EQ(empty.bytes(), QByteArray("[]"));
}

// Removal also cuts one neighbouring comma: the one after the first or a middle member, together
// with the following space, and the one before the last member. A sole member takes all the inner
// space with it. Indexes out of range, high or negative, leave the bytes unchanged.
TEST(JSONTextEdit, RemoveCutsTheRightSeparator) {
    struct Case {
        QByteArray doc;
        int index;
        QByteArray after;
    };
    const Case members[] = {
        {"{ \"a\": 1 }", 0, "{}"},
        {"{\"a\": 1, \"b\": 2, \"c\": 3}", 0, "{\"b\": 2, \"c\": 3}"},
        {"{\"a\": 1, \"b\": 2, \"c\": 3}", 1, "{\"a\": 1, \"c\": 3}"},
        {"{\"a\": 1, \"b\": 2, \"c\": 3}", 2, "{\"a\": 1, \"b\": 2}"},
        {"{\"a\": 1}", 5, "{\"a\": 1}"}, // out of range: unchanged
    };
    for (const Case& c : members) {
        JSONTextEdit doc(c.doc);
        doc.removeMember(*doc.parse(), c.index);
        EXPECT_EQ(doc.bytes(), c.after) << c.doc.constData() << " @" << c.index;
    }
    // With elements on separate lines, removing the first cuts "1,\n " so the next element moves
    // up to the bracket, and removing the last cuts ",\n 3".
    const Case elements[] = {
        {"[ 1 ]", 0, "[]"},
        {"[1,\n 2,\n 3]", 0, "[2,\n 3]"},
        {"[1,\n 2,\n 3]", 2, "[1,\n 2]"},
        {"[1]", -1, "[1]"},
    };
    for (const Case& c : elements) {
        JSONTextEdit doc(c.doc);
        doc.removeElement(*doc.parse(), c.index);
        EXPECT_EQ(doc.bytes(), c.after) << c.doc.constData() << " @" << c.index;
    }
}

TEST(JSONTextEdit, QuoteEscapesOnlyWhatJsonRequires) {
    EXPECT_EQ(JSONTextEdit::quote(QStringLiteral("a\"b\\c/d")),
              QStringLiteral("\"a\\\"b\\\\c/d\""));
    EXPECT_EQ(JSONTextEdit::quote(QStringLiteral("l\nt\t\x01")),
              QStringLiteral("\"l\\nt\\t\\u0001\""));
    EXPECT_EQ(JSONTextEdit::quote(QStringLiteral("é ✓")), QStringLiteral("\"é ✓\""));
    EXPECT_EQ(JSONTextEdit::quote(QString()), QStringLiteral("\"\""));
}
