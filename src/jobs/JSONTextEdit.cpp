/*
 * Implements the byte-offset parser and the splicing edits the header describes. `parse` runs a
 * recursive descent through `value`, which records where brackets, keys and values start and end,
 * and throws `ParseError` at the first structural mistake; `parse` turns that into an absent
 * result. Each edit method takes a node from a parse, picks its separator and indentation from the
 * bytes around it (`multiline`, `lineIndent`, `indentUnit`), and hands one range to `splice`. An
 * edit shifts every later offset, so the nodes of one parse serve for one edit only.
 */
#include "jobs/JSONTextEdit.h"

#include "platform/StrictJSON.h"

#include <algorithm>

namespace {

// The four JSON whitespace bytes; none of them occurs inside a UTF-8 multibyte sequence, so
// testing single bytes is enough.
bool isSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// A bare scalar runs until whitespace or a byte that separates or closes: in `[true,1]` the `true`
// stops at the comma.
bool endsScalar(char c) {
    return isSpace(c) || c == ',' || c == ']' || c == '}';
}

} // namespace

// A linear scan, so with duplicate keys the earliest member wins; the index it returns is the
// position `removeMember` expects.
std::optional<std::pair<int, const JSONTextEdit::Member*>>
JSONTextEdit::Node::member(const QString& key) const {
    const Object* o = object();
    if (!o) return std::nullopt;
    for (size_t i = 0; i < o->members.size(); ++i)
        if (o->members[i].key == key) return std::make_pair(int(i), &o->members[i]);
    return std::nullopt;
}

// Starts at offset 0 and depth 0; the end offset that `value` returns is dropped, so bytes after
// the first value are neither checked nor touched.
std::optional<JSONTextEdit::Node> JSONTextEdit::parse() const {
    try {
        qsizetype pos = 0;
        return value(pos, 0).first;
    } catch (const ParseError&) {
        return std::nullopt;
    }
}

void JSONTextEdit::skip(qsizetype& pos) const {
    while (pos < bytes_.size() && isSpace(bytes_[pos]))
        ++pos;
}

// Returns the node with the offset one past its last byte, and leaves `pos` at that same offset.
std::pair<JSONTextEdit::Node, qsizetype> JSONTextEdit::value(qsizetype& pos, int depth) const {
    skip(pos);
    const qsizetype n = bytes_.size();
    if (pos >= n) throw ParseError{};
    const char c = bytes_[pos];

    if (c == '"') {
        skipString(pos);
        return {Node{Scalar{}}, pos};
    }
    if (c == '[' || c == '{') {
        // Only containers count toward depth: the top value is depth 0, so 1024 nested brackets
        // already fail.
        if (depth >= maxDepth) throw ParseError{};
    }
    if (c == '[') {
        Array a;
        a.open = pos++;
        skip(pos);
        // An empty array still records its closing bracket, so an insertion can replace whatever
        // blanks lie between the brackets.
        if (pos < n && bytes_[pos] == ']') {
            a.close = pos++;
            return {Node{std::move(a)}, pos};
        }
        for (;;) {
            skip(pos);
            Element e;
            e.start = pos;
            auto [node, end] = value(pos, depth + 1);
            e.end = end;
            e.value = std::move(node);
            a.elements.push_back(std::move(e));
            skip(pos);
            // Input that ends after an element, with neither a comma nor a closing bracket, is a
            // parse error.
            if (pos >= n) throw ParseError{};
            if (bytes_[pos] == ',') {
                ++pos;
                continue;
            }
            if (bytes_[pos] == ']') {
                a.close = pos++;
                return {Node{std::move(a)}, pos};
            }
            throw ParseError{};
        }
    }
    if (c == '{') {
        Object o;
        o.open = pos++;
        skip(pos);
        if (pos < n && bytes_[pos] == '}') {
            o.close = pos++;
            return {Node{std::move(o)}, pos};
        }
        for (;;) {
            skip(pos);
            Member m;
            // `keyStart` is the opening quotation mark; `string` throws when the key is not
            // quoted, so a bare key fails the parse.
            m.keyStart = pos;
            m.key = string(pos);
            skip(pos);
            if (pos >= n || bytes_[pos] != ':') throw ParseError{};
            ++pos;
            skip(pos);
            // Taken after the blanks that follow the colon, so `valueStart` is the value's first
            // byte itself.
            m.valueStart = pos;
            auto [node, end] = value(pos, depth + 1);
            m.valueEnd = end;
            m.value = std::move(node);
            o.members.push_back(std::move(m));
            skip(pos);
            if (pos >= n) throw ParseError{};
            if (bytes_[pos] == ',') {
                ++pos;
                continue;
            }
            if (bytes_[pos] == '}') {
                o.close = pos++;
                return {Node{std::move(o)}, pos};
            }
            throw ParseError{};
        }
    }
    // Anything else is a scalar up to the next separator; its content is not checked.
    while (pos < n && !endsScalar(bytes_[pos]))
        ++pos;
    return {Node{Scalar{}}, pos};
}

// A backslash skips the byte after it, whatever that is, so `\"` never ends the string; a
// backslash as the last byte moves `i` past the end and the bounds check throws.
void JSONTextEdit::skipString(qsizetype& pos) const {
    const qsizetype n = bytes_.size();
    if (pos >= n || bytes_[pos] != '"') throw ParseError{};
    qsizetype i = pos + 1;
    for (;;) {
        if (i >= n) throw ParseError{};
        const char c = bytes_[i];
        if (c == '\\') {
            i += 2;
            continue;
        }
        if (c == '"') break;
        ++i;
    }
    // Leaves `pos` one past the closing quotation mark.
    pos = i + 1;
}

// The decoder gets the raw bytes with both quotation marks.
QString JSONTextEdit::string(qsizetype& pos) const {
    const qsizetype start = pos;
    skipString(pos);
    // A key with invalid escapes decodes to the empty text rather than failing the parse.
    return StrictJSON::decodeString(bytes_.mid(start, pos - start)).value_or(QString());
}

// Lines are split on line feeds only, so a carriage return stays at the end of its line. For
// "{\n\t\"a\": 1\n}" the first indented line gives "\t".
QString JSONTextEdit::indentUnit() const {
    const QList<QByteArray> lines = bytes_.split('\n');
    for (const QByteArray& line : lines) {
        qsizetype i = 0;
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i == 0) continue;
        // A line of nothing but blanks (or a lone carriage return) says nothing about indents.
        qsizetype j = i;
        while (j < line.size() && isSpace(line[j]))
            ++j;
        if (j == line.size()) continue;
        // The run holds only spaces and tabs, so Latin-1 conversion keeps it exact.
        return QString::fromLatin1(line.left(i));
    }
    return QStringLiteral("  ");
}

bool JSONTextEdit::multiline(qsizetype from, qsizetype to) const {
    // Clamped so that a range from a stale node never reads out of bounds.
    from = std::max<qsizetype>(from, 0);
    to = std::min(to, bytes_.size());
    for (qsizetype i = from; i < to; ++i)
        if (bytes_[i] == '\n') return true;
    return false;
}

// Walks back to the start of the line, then forward over spaces and tabs: for `  "a": 1` with `p`
// on the quotation mark it returns two spaces.
QString JSONTextEdit::lineIndent(qsizetype p) const {
    p = std::clamp<qsizetype>(p, 0, bytes_.size());
    qsizetype q = p;
    while (q > 0 && bytes_[q - 1] != '\n')
        --q;
    qsizetype e = q;
    while (e < bytes_.size() && (bytes_[e] == ' ' || bytes_[e] == '\t'))
        ++e;
    return QString::fromLatin1(bytes_.mid(q, e - q));
}

void JSONTextEdit::splice(qsizetype from, qsizetype to, const QByteArray& with) {
    // A stale node could name offsets past the end; leave the document alone then.
    if (from < 0 || to < from || to > bytes_.size()) return;
    bytes_.replace(from, to - from, with);
}

// The layout follows whether a line feed lies between the brace and the first key. For "{\n
// \"a\": 1\n}" and key b, ",\n  \"b\": " and the value go right after `1`, and the line feed and
// brace after it stay where they were.
void JSONTextEdit::insertMember(const Node& node, const QString& key,
                                const std::function<QString(const QString&)>& valueText) {
    const Object* o = node.object();
    if (!o) return;
    const QString q = quote(key);
    if (!o->members.empty()) {
        const Member& last = o->members.back();
        QString text;
        if (multiline(o->open, o->members.front().keyStart)) {
            const QString indent = lineIndent(last.keyStart);
            text = QStringLiteral(",\n") + indent + q + QStringLiteral(": ") + valueText(indent);
        } else {
            text = QStringLiteral(", ") + q + QStringLiteral(": ") + valueText(QString());
        }
        splice(last.valueEnd, last.valueEnd, text.toUtf8());
        return;
    }
    // An empty object has no member to copy, so the whole document decides; trimming keeps a lone
    // trailing line feed from counting.
    const bool documentMultiline = bytes_.trimmed().contains('\n');
    QString text;
    if (documentMultiline) {
        const QString outer = lineIndent(o->open);
        // The new member is indented one unit deeper than the line of the opening brace, and the
        // closing brace goes back onto its own line at the outer indent.
        const QString inner = outer + indentUnit();
        text = QStringLiteral("\n") + inner + q + QStringLiteral(": ") + valueText(inner) +
               QStringLiteral("\n") + outer;
    } else {
        text = q + QStringLiteral(": ") + valueText(QString());
    }
    splice(o->open + 1, o->close, text.toUtf8());
}

// `text` goes in as given; only the separator follows the layout.
void JSONTextEdit::appendElement(const Node& node, const QString& text) {
    const Array* a = node.array();
    if (!a) return;
    if (a->elements.empty()) {
        splice(a->open + 1, a->close, text.toUtf8());
        return;
    }
    const Element& last = a->elements.back();
    QString sep;
    if (multiline(a->open, a->elements.front().start))
        sep = QStringLiteral(",\n") + lineIndent(last.start);
    else
        sep = QStringLiteral(", ");
    splice(last.end, last.end, (sep + text).toUtf8());
}

void JSONTextEdit::removeMember(const Node& node, int index) {
    const Object* o = node.object();
    if (!o || index < 0 || size_t(index) >= o->members.size()) return;
    const auto& ms = o->members;
    // Cuts from the end of the previous value to the end of this one, taking the comma before it:
    // removing index 1 of `{"a": 1, "b": 2}` cuts `, "b": 2` and leaves `{"a": 1}`.
    if (index > 0)
        splice(ms[size_t(index) - 1].valueEnd, ms[size_t(index)].valueEnd, {});
    else if (ms.size() == 1)
        splice(o->open + 1, o->close, {});
    else
        splice(ms[0].keyStart, ms[1].keyStart, {});
}

void JSONTextEdit::removeElement(const Node& node, int index) {
    const Array* a = node.array();
    if (!a || index < 0 || size_t(index) >= a->elements.size()) return;
    const auto& es = a->elements;
    if (index > 0)
        splice(es[size_t(index) - 1].end, es[size_t(index)].end, {});
    else if (es.size() == 1)
        splice(a->open + 1, a->close, {});
    else
        splice(es[0].start, es[1].start, {});
}

QString JSONTextEdit::quote(const QString& s) {
    QString out;
    out.reserve(s.size() + 2);
    out += u'"';
    for (QChar ch : s) {
        const char16_t c = ch.unicode();
        switch (c) {
        case u'"':
            out += QStringLiteral("\\\"");
            break;
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        case u'\b':
            out += QStringLiteral("\\b");
            break;
        case u'\f':
            out += QStringLiteral("\\f");
            break;
        default:
            if (c < 0x20)
                out += QStringLiteral("\\u%1").arg(unsigned(c), 4, 16, QLatin1Char('0'));
            else
                out += ch;
        }
    }
    out += u'"';
    return out;
}
