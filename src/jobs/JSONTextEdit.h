#pragma once
// Edits a JSON document as bytes: parses just enough to know where every object member and
// array element starts and ends, then splices text in or cuts it out at those offsets. Every
// byte outside a splice stays as it was (key order, spacing, line ends, trailing text), so an
// insertion followed by the matching removal gives back the document byte for byte.
//
// Not a JSON library: scalars are not validated and only object keys are decoded. Nodes
// describe the bytes at the moment they were parsed; parse again after every edit.

#include <functional>
#include <optional>
#include <QByteArray>
#include <QString>
#include <utility>
#include <variant>
#include <vector>

class JSONTextEdit {
public:
    struct Member;
    struct Element;

    // `open` and `close` are the offsets of the brackets.
    struct Object {
        qsizetype open = 0;
        qsizetype close = 0;
        std::vector<Member> members;
    };
    struct Array {
        qsizetype open = 0;
        qsizetype close = 0;
        std::vector<Element> elements;
    };
    // A string, number, literal or any other run of bytes.
    struct Scalar {};

    struct Node {
        std::variant<Scalar, Object, Array> kind;

        const Object* object() const { return std::get_if<Object>(&kind); }
        const Array* array() const { return std::get_if<Array>(&kind); }
        // The first member whose decoded key equals `key`, with its index; absent when this
        // is not an object or has no such member.
        std::optional<std::pair<int, const Member*>> member(const QString& key) const;
    };

    struct Member {
        QString key;              // decoded; empty when the key's escapes are invalid
        qsizetype keyStart = 0;   // the key's opening quotation mark
        qsizetype valueStart = 0; // the value's first byte
        qsizetype valueEnd = 0;   // one past the value's last byte
        Node value;
    };
    struct Element {
        qsizetype start = 0;
        qsizetype end = 0;
        Node value;
    };

    // Deeper documents are refused rather than risking the stack on hostile input.
    static constexpr int maxDepth = 1024;

    explicit JSONTextEdit(QByteArray bytes) : bytes_(std::move(bytes)) {}
    explicit JSONTextEdit(const QString& text) : bytes_(text.toUtf8()) {}

    const QByteArray& bytes() const { return bytes_; }
    QString text() const { return QString::fromUtf8(bytes_); }
    // The bytes of [from, to).
    QByteArray slice(qsizetype from, qsizetype to) const { return bytes_.mid(from, to - from); }

    // The document's first value (whatever follows it is ignored and kept); absent on a
    // parse error. The document is never changed by parsing.
    std::optional<Node> parse() const;

    // Moves `pos` over spaces, line feeds, carriage returns and tabs.
    void skip(qsizetype& pos) const;
    // The document's indent unit: the leading run of the first indented, non-blank line;
    // two spaces when there is none. Take it before the first edit.
    QString indentUnit() const;
    // Whether a line feed lies in [from, to).
    bool multiline(qsizetype from, qsizetype to) const;
    // The spaces and tabs that start the line holding offset `p`.
    QString lineIndent(qsizetype p) const;

    // Adds a member at the end of an object. `valueText` gets the indentation at which the
    // new member's line starts (empty in one-line layouts) and returns the value's text.
    void insertMember(const Node& node, const QString& key,
                      const std::function<QString(const QString&)>& valueText);
    // Adds an element at the end of an array.
    void appendElement(const Node& node, const QString& text);
    // Cut one member or element out with the separator that belongs to it. A wrong kind of
    // node or an index out of range changes nothing.
    void removeMember(const Node& node, int index);
    void removeElement(const Node& node, int index);

    // The JSON text of a string, quotation marks included; "/" and non-ASCII stay as they are.
    static QString quote(const QString& s);

private:
    struct ParseError {};

    std::pair<Node, qsizetype> value(qsizetype& pos, int depth) const; // throws ParseError
    QString string(qsizetype& pos) const;                              // throws ParseError
    // Moves past a string without decoding it: a value's text is never needed, and decoding a
    // long one on every parse of an edit would cost more than the edit.
    void skipString(qsizetype& pos) const; // throws ParseError
    void splice(qsizetype from, qsizetype to, const QByteArray& with);

    QByteArray bytes_;
};
