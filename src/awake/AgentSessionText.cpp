#include "awake/AgentSessionText.h"

namespace AgentSessionText {
namespace {

constexpr QByteArrayView key = "\"cwd\":\"";

// The folder of a key found at `at`: one or more bytes other than a quote, then a quote.
// Searching the bytes is the same as searching the decoded text: UTF-8 decoding never turns
// an ASCII byte into anything else, nor anything else into an ASCII byte.
std::optional<QString> valueAt(const QByteArray& text, qsizetype at) {
    const qsizetype start = at + key.size();
    const qsizetype close = text.indexOf('"', start);
    if (close <= start) return std::nullopt;
    return QString::fromUtf8(text.constData() + start, close - start);
}

} // namespace

std::optional<QString> firstCwd(const QByteArray& text) {
    for (qsizetype at = text.indexOf(key); at >= 0; at = text.indexOf(key, at + 1))
        if (auto v = valueAt(text, at)) return v;
    return std::nullopt;
}

std::optional<QString> lastCwd(const QByteArray& text) {
    for (qsizetype at = text.lastIndexOf(key); at >= 0;
         at = at == 0 ? -1 : text.lastIndexOf(key, at - 1))
        if (auto v = valueAt(text, at)) return v;
    return std::nullopt;
}

} // namespace AgentSessionText
