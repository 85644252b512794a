/*
 * Holds the parts of the JSON codec that are not templates: rendering a failure's key path,
 * formatting the error, recording a failure, and decoding a text-to-text map.
 */
#include "record/WireCodec.h"

#include <vector>

namespace Wire {

QString Path::text() const {
    std::vector<const Path*> chain;
    // The root Path has no parent and names nothing, so it is left out. The chain is gathered leaf
    // first and then walked back from the root.
    for (const Path* p = this; p && p->parent; p = p->parent)
        chain.push_back(p);
    QString out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Path* p = *it;
        // A list position attaches straight to what comes before it. A key gets a dot unless it
        // opens the text, as in "servers[3].ports".
        if (p->index >= 0) {
            out += u'[' + QString::number(p->index) + u']';
        } else {
            if (!out.isEmpty()) out += u'.';
            out += p->key;
        }
    }
    return out;
}

QString Error::text() const {
    return path.isEmpty() ? reason : path + QStringLiteral(": ") + reason;
}

// Always answers false, so a decoder can return it directly.
bool fail(Error& error, const Path& at, const char* reason) {
    error.path = at.text();
    error.reason = QString::fromLatin1(reason);
    return false;
}

bool Codec<std::map<QString, QString>>::decode(const QJsonValue& in,
                                               std::map<QString, QString>& out, const Path& at,
                                               Error& e) {
    if (!in.isObject()) return fail(e, at, "expected an object");
    const QJsonObject o = in.toObject();
    // Cleared first, because emplace keeps an older value under the same key.
    out.clear();
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (!it.value().isString()) {
            // The key is not one of ours, so the path names it through a copy kept here.
            const QByteArray key = it.key().toLatin1();
            return fail(e, at.child(QLatin1String(key)), "expected a string");
        }
        out.emplace(it.key(), it.value().toString());
    }
    return true;
}

} // namespace Wire
