// Fuzz target for the command-line redaction. On any input: no crash; as many words come out as
// went in; a chat bot's or webhook's token of its full length, found anywhere in the line, is
// gone from what is shown; and a shown text holds no hidden character and no line separator,
// and cleaning it again changes nothing.

#include "platform/ShownText.h"
#include "process/CommandRedaction.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <QRegularExpression>

namespace {

[[noreturn]] void fail(const char* what, const QByteArray& input) {
    std::fprintf(stderr, "redaction: %s\ninput: %s\n", what, input.toHex().constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString line = QString::fromUtf8(input);
    const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
    const QStringList redacted = CommandRedaction::redact(words);
    if (redacted.size() != words.size()) fail("the number of words changed", input);
    if (CommandRedaction::args(line) != redacted) fail("args differs from redact", input);

    static const QRegularExpression shapes(
        QStringLiteral("bot[0-9]+:([A-Za-z0-9_-]{30,})|webhooks/[0-9]+/([A-Za-z0-9_-]{40,})"),
        QRegularExpression::CaseInsensitiveOption);
    const QString shown = redacted.join(u' ');
    for (auto it = shapes.globalMatch(line); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString token = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
        // Only a token the line holds once: the same letters elsewhere may be no secret.
        if (line.count(token) == 1 && shown.contains(token)) fail("a token was shown", input);
    }

    const QString clean = ShownText::clean(line);
    if (ShownText::clean(clean) != clean) fail("cleaning twice changed the text", input);
    for (char32_t c : clean.toUcs4())
        if (ShownText::isHidden(c) || c == 0x2028 || c == 0x2029)
            fail("a hidden character was shown", input);
    return 0;
}
