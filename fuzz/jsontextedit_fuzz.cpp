// Fuzz target for the format-preserving JSON editor. On any input: no crash. On any input
// that parses, for each object and array in it: adding an entry at its end and removing that
// entry again gives back the input byte for byte when the container had entries, and leaves
// nothing between its brackets when it was empty. The installer's own edits must not crash.

#include "jobs/ClaudeHookKit.h"
#include "jobs/JSONTextEdit.h"
#include "platform/StrictJSON.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Path = std::vector<int>;

struct Container {
    Path path;
    int depth;
};

void collect(const JSONTextEdit::Node& node, Path& path, int depth, std::vector<Container>& out) {
    if (out.size() >= 48) return;
    if (const auto* o = node.object()) {
        out.push_back({path, depth});
        for (size_t i = 0; i < o->members.size(); ++i) {
            path.push_back(int(i));
            collect(o->members[i].value, path, depth + 1, out);
            path.pop_back();
        }
    } else if (const auto* a = node.array()) {
        out.push_back({path, depth});
        for (size_t i = 0; i < a->elements.size(); ++i) {
            path.push_back(int(i));
            collect(a->elements[i].value, path, depth + 1, out);
            path.pop_back();
        }
    }
}

const JSONTextEdit::Node* follow(const JSONTextEdit::Node& root, const Path& path) {
    const JSONTextEdit::Node* n = &root;
    for (int i : path) {
        if (const auto* o = n->object())
            n = &o->members.at(size_t(i)).value;
        else if (const auto* a = n->array())
            n = &a->elements.at(size_t(i)).value;
        else
            return nullptr;
    }
    return n;
}

[[noreturn]] void fail(const char* what, const QByteArray& input) {
    std::fprintf(stderr, "jsontextedit: %s\ninput: %s\n", what, input.toHex().constData());
    std::abort();
}

void roundTrip(const QByteArray& input, const Container& c) {
    JSONTextEdit doc(input);
    const auto root = doc.parse();
    const JSONTextEdit::Node* node = follow(*root, c.path);
    if (!node) fail("lost the container", input);

    qsizetype open = 0, close = 0, count = 0;
    if (const auto* o = node->object()) {
        open = o->open;
        close = o->close;
        count = qsizetype(o->members.size());
        doc.insertMember(*node, QStringLiteral("k\"\\ey"), [](const QString& indent) {
            return QStringLiteral("[\n") + indent + QStringLiteral("  {\"a\": 1}\n") + indent +
                   u']';
        });
    } else {
        const auto* a = node->array();
        open = a->open;
        close = a->close;
        count = qsizetype(a->elements.size());
        doc.appendElement(*node, QStringLiteral("{\"hooks\": [1, \"x\"]}"));
    }

    const auto again = doc.parse();
    if (!again) fail("insertion broke the document", input);
    const JSONTextEdit::Node* grown = follow(*again, c.path);
    if (!grown) fail("container moved", input);
    if (const auto* o = grown->object()) {
        if (qsizetype(o->members.size()) != count + 1) fail("no new member", input);
        doc.removeMember(*grown, int(count));
    } else if (const auto* a = grown->array()) {
        if (qsizetype(a->elements.size()) != count + 1) fail("no new element", input);
        doc.removeElement(*grown, int(count));
    } else {
        fail("container changed kind", input);
    }

    const QByteArray expected = count > 0 ? input : input.left(open + 1) + input.mid(close);
    if (doc.bytes() != expected) fail("insert then remove did not round-trip", input);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const JSONTextEdit doc(input);
    (void)doc.indentUnit();
    (void)StrictJSON::isValid(input);
    (void)ClaudeHookKit::addHooks(input, QStringLiteral("'/h/tolvenor-agent-event' claude"));
    (void)ClaudeHookKit::removeHooks(input);

    const auto root = doc.parse();
    if (!root) return 0;
    std::vector<Container> containers;
    Path path;
    collect(*root, path, 0, containers);
    for (const Container& c : containers)
        // The added entry nests two levels deeper; stay clear of the depth limit.
        if (c.depth + 3 < JSONTextEdit::maxDepth) roundTrip(input, c);
    return 0;
}
