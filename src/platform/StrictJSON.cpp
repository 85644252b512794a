/*
 * Checks JSON bytes strictly against the grammar before anything else parses them. A hand-written
 * recursive Validator walks the bytes once, position by position. It accepts only well-formed
 * UTF-8 inside strings, allows no more than 1024 nested containers, and requires nothing but
 * whitespace after the single top-level value. object passes bytes to QJsonDocument only after
 * they pass this check. decodeString reuses the Validator's string scanner to decode one quoted
 * string, and isUtf8 applies the same UTF-8 rule to a whole buffer.
 */
#include "platform/StrictJSON.h"

#include <QJsonDocument>

namespace StrictJSON {
namespace {

// Bounds the recursion between value and container: a container opened at this depth fails.
constexpr int maxDepth = 1024;

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Length of the well-formed UTF-8 sequence at `i`, or 0.
int utf8Length(const QByteArray& b, qsizetype i) {
    // Reading past the end gives 0, which is never a continuation byte, so a cut-off sequence
    // returns 0 without reading out of bounds.
    const auto at = [&](qsizetype k) { return k < b.size() ? uint8_t(b[k]) : uint8_t(0); };
    const uint8_t c = at(i);
    if (c < 0x80) return 1;
    const auto cont = [&](qsizetype k) { return (at(k) & 0xC0) == 0x80; };
    // C0 and C1 could only start overlong two-byte forms, so valid two-byte leads start at C2.
    if (c >= 0xC2 && c <= 0xDF) return cont(i + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        const uint8_t c1 = at(i + 1);
        if (c == 0xE0 && c1 < 0xA0) return 0; // overlong
        if (c == 0xED && c1 > 0x9F) return 0; // encoded surrogate
        return cont(i + 1) && cont(i + 2) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        const uint8_t c1 = at(i + 1);
        if (c == 0xF0 && c1 < 0x90) return 0; // overlong
        if (c == 0xF4 && c1 > 0x8F) return 0; // beyond U+10FFFF
        return cont(i + 1) && cont(i + 2) && cont(i + 3) ? 4 : 0;
    }
    // Continuation bytes 80..BF used as a lead, C0, C1 and F5..FF all land here.
    return 0;
}

class Validator {
public:
    explicit Validator(const QByteArray& b) : b_(b) {}

    // Whitespace may come before and after the value; anything else left over, such as a second
    // value, fails the document.
    bool document() {
        skip();
        if (!value(0)) return false;
        skip();
        return pos_ == b_.size();
    }

    // Scans a string at pos_, optionally decoding it.
    bool string(QString* out) {
        if (peek() != '"') return false;
        ++pos_;
        for (;;) {
            // A string with no closing quote fails.
            if (pos_ >= b_.size()) return false;
            const uint8_t c = uint8_t(b_[pos_]);
            if (c == '"') {
                ++pos_;
                return true;
            }
            // JSON requires raw control characters below 0x20 to be escaped.
            if (c < 0x20) return false;
            if (c == '\\') {
                if (pos_ + 1 >= b_.size()) return false;
                const char e = b_[pos_ + 1];
                pos_ += 2;
                char16_t decoded = 0;
                switch (e) {
                case '"':
                    decoded = u'"';
                    break;
                case '\\':
                    decoded = u'\\';
                    break;
                case '/':
                    decoded = u'/';
                    break;
                case 'b':
                    decoded = u'\b';
                    break;
                case 'f':
                    decoded = u'\f';
                    break;
                case 'n':
                    decoded = u'\n';
                    break;
                case 'r':
                    decoded = u'\r';
                    break;
                case 't':
                    decoded = u'\t';
                    break;
                case 'u': {
                    if (pos_ + 4 > b_.size()) return false;
                    int v = 0;
                    for (int k = 0; k < 4; ++k) {
                        const int h = hexValue(b_[pos_ + k]);
                        if (h < 0) return false;
                        v = v * 16 + h;
                    }
                    pos_ += 4;
                    decoded = char16_t(v);
                    break;
                }
                default:
                    return false;
                }
                if (out) out->append(QChar(decoded));
                continue;
            }
            const int len = utf8Length(b_, pos_);
            if (len == 0) return false;
            // A multi-byte character is decoded only after utf8Length has accepted its whole
            // sequence.
            if (out) out->append(QString::fromUtf8(b_.constData() + pos_, len));
            pos_ += len;
        }
    }

    qsizetype pos() const { return pos_; }

private:
    char peek() const { return pos_ < b_.size() ? b_[pos_] : '\0'; }

    void skip() {
        while (pos_ < b_.size()) {
            const char c = b_[pos_];
            // Only these four bytes count as JSON whitespace.
            if (c != ' ' && c != '\n' && c != '\r' && c != '\t') break;
            ++pos_;
        }
    }

    bool literal(const char* word) {
        const qsizetype len = qsizetype(qstrlen(word));
        // mid stops at the end of the input, so a cut-off word such as "tru" simply fails to
        // match.
        if (b_.mid(pos_, len) != word) return false;
        pos_ += len;
        return true;
    }

    bool digits() {
        const qsizetype start = pos_;
        while (peek() >= '0' && peek() <= '9')
            ++pos_;
        return pos_ > start;
    }

    bool number() {
        // The grammar is an optional minus, then either a lone 0 or digits, then an optional
        // fraction and an optional exponent. "-0.5e+3" passes, while "1." and "+1" fail. For "01"
        // the 0 is taken and the caller then fails at the 1.
        if (peek() == '-') ++pos_;
        if (peek() == '0')
            ++pos_;
        else if (!digits())
            return false;
        if (peek() == '.') {
            ++pos_;
            if (!digits()) return false;
        }
        if (peek() == 'e' || peek() == 'E') {
            ++pos_;
            if (peek() == '+' || peek() == '-') ++pos_;
            if (!digits()) return false;
        }
        return true;
    }

    bool value(int depth) {
        // The first byte picks the branch. Anything else, end of input included, is tried as a
        // number, which fails unless it starts with a digit or a minus.
        switch (peek()) {
        case '"':
            return string(nullptr);
        case 't':
            return literal("true");
        case 'f':
            return literal("false");
        case 'n':
            return literal("null");
        case '[':
            return container(']', depth, [this](int d) { return value(d); });
        case '{':
            // An object member is a string key, a colon and then a value, with whitespace allowed
            // around the colon.
            return container('}', depth, [this](int d) {
                if (!string(nullptr)) return false;
                skip();
                if (peek() != ':') return false;
                ++pos_;
                skip();
                return value(d);
            });
        default:
            return number();
        }
    }

    // An array or object after its opening bracket: members separated by commas up to `close`.
    template <typename Member>
    bool container(char close, int depth, Member member) {
        // The top-level value sits at depth 0, so at most 1024 containers can nest; a 1025th '['
        // in a row fails.
        if (depth >= maxDepth) return false;
        ++pos_;
        skip();
        // An empty container is [] or {} with only whitespace inside.
        if (peek() == close) {
            ++pos_;
            return true;
        }
        for (;;) {
            skip();
            if (!member(depth + 1)) return false;
            skip();
            // After a comma another member must follow, so a trailing comma, as in [1,], fails
            // inside member.
            if (peek() == ',') {
                ++pos_;
                continue;
            }
            if (peek() == close) {
                ++pos_;
                return true;
            }
            // After a member, anything other than a comma or the closing bracket fails.
            return false;
        }
    }

    // Holds a reference, so the bytes must outlive the Validator; each caller here uses it within
    // one expression or scope.
    const QByteArray& b_;
    qsizetype pos_ = 0;
};

} // namespace

bool isValid(const QByteArray& bytes) {
    return Validator(bytes).document();
}

std::optional<QJsonObject> object(const QByteArray& bytes) {
    // The strict check runs first, so QJsonDocument sees only input that follows the grammar; the
    // second test turns away a top-level array or scalar.
    if (!isValid(bytes)) return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return doc.object();
}

std::optional<QString> decodeString(const QByteArray& quoted) {
    Validator v(quoted);
    QString out;
    // The input must be exactly one quoted string, with no whitespace around it and nothing after
    // the closing quote.
    if (!v.string(&out) || v.pos() != quoted.size()) return std::nullopt;
    return out;
}

bool isUtf8(const QByteArray& bytes) {
    // An empty buffer counts as valid UTF-8.
    for (qsizetype i = 0; i < bytes.size();) {
        const int len = utf8Length(bytes, i);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

} // namespace StrictJSON
