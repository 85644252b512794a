// Fuzz target for the Codex configuration edit. On any input: no crash. When our notify can be
// added, the result names our helper as its top-level notify, and taking it out again gives back
// the input byte for byte (with a final line feed when ours went at the end of a text without
// one). Taking out a notify that is not ours changes nothing.

#include "jobs/CodexHookKit.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what, const QByteArray& input) {
    std::fprintf(stderr, "codexconfig: %s\ninput: %s\n", what, input.toHex().constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString helper = QStringLiteral("/h \"q\"\\/tolvenor-agent-event");
    const auto line = CodexHookKit::notifyLine(input);
    const auto removed = CodexHookKit::removeNotify(input);
    if (removed && *removed != input && !(line && line->contains(CodexHookKit::marker)))
        fail("a notify that is not ours was taken out", input);

    const auto added = CodexHookKit::addNotify(input, helper);
    if (!added) return 0;
    const auto ours = CodexHookKit::notifyLine(*added);
    if (!ours || !ours->contains(CodexHookKit::marker)) fail("our notify is not top-level", input);
    const auto back = CodexHookKit::removeNotify(*added);
    if (!back) fail("our notify could not be taken out again", input);
    const bool endedOpen = !input.isEmpty() && !input.endsWith('\n');
    if (*back != input && !(endedOpen && (*back == input + '\n' || *back == input + "\r\n")))
        fail("add then remove did not round-trip", input);
    return 0;
}
