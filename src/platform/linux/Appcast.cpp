/*
 * Reads the update feed and picks the release to offer. parse walks the XML once, counting open
 * elements to find items under rss and channel and collecting the fields of each item. newerThan
 * then ranks the parsed items against the running build with compareVersions. compareVersions
 * splits each version into runs with chunks and compares the runs in turn, with runs of digits
 * compared by value through compareNumbers.
 */
#include "platform/linux/Appcast.h"

#include <QXmlStreamReader>

namespace platform {
namespace {

struct Chunk {
    bool number = false;
    QString text;
};

// Splits wherever a character is neither letter nor number and wherever digits meet letters, so
// "1.0b2" gives 1, 0, b, 2. A separator never makes an empty chunk, so "1..2" gives 1, 2.
std::vector<Chunk> chunks(const QString& version) {
    std::vector<Chunk> out;
    Chunk current;
    bool open = false;
    for (QChar c : version) {
        if (!c.isLetterOrNumber()) {
            if (open) out.push_back(current);
            open = false;
            continue;
        }
        const bool digit = c.isDigit();
        if (open && digit != current.number) {
            out.push_back(current);
            open = false;
        }
        if (!open) {
            current = Chunk{digit, {}};
            open = true;
        }
        current.text += c;
    }
    if (open) out.push_back(current);
    return out;
}

int compareNumbers(QString a, QString b) {
    // Compared as text after dropping leading zeros, so any length of digits works.
    while (a.size() > 1 && a.startsWith(u'0'))
        a.remove(0, 1);
    while (b.size() > 1 && b.startsWith(u'0'))
        b.remove(0, 1);
    // At least one character is kept, so "000" becomes "0" rather than empty. After that, more
    // digits means larger: "007" against "10" becomes "7" against "10" and returns -1. Equal
    // lengths compare character by character, which for digits is numeric order.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

// QString::compare may return any magnitude, so its results are clamped to -1, 0 or 1.
int sign(int n) {
    return n < 0 ? -1 : (n > 0 ? 1 : 0);
}

} // namespace

int Appcast::compareVersions(const QString& a, const QString& b) {
    const std::vector<Chunk> x = chunks(a), y = chunks(b);
    const size_t n = std::max(x.size(), y.size());
    for (size_t i = 0; i < n; ++i) {
        const Chunk* p = i < x.size() ? &x[i] : nullptr;
        const Chunk* q = i < y.size() ? &y[i] : nullptr;
        // A missing part is 0 against a number, and newer than a text part (a pre-release).
        if (!p || !q) {
            const Chunk& present = p ? *p : *q;
            const int side = p ? 1 : -1; // +1 when `a` has the extra part
            // A lone text part makes its side the pre-release. "1.0b2" against "1.0" returns -1 at
            // the third part.
            if (!present.number) return -side;
            // An extra number counts only when it is not zero. "1.0.0" against "1.0" goes on to
            // the end and gives 0, while "1.0.1" against "1.0" gives +1.
            if (int c = compareNumbers(present.text, QStringLiteral("0"))) return side * sign(c);
            continue;
        }
        if (p->number && q->number) {
            if (int c = compareNumbers(p->text, q->text)) return sign(c);
        } else if (p->number != q->number) {
            // A number outranks text in the same place, so "1.0.1" is newer than "1.0b".
            return p->number ? 1 : -1;
        } else if (int c = p->text.compare(q->text, Qt::CaseInsensitive)) {
            return sign(c);
        }
    }
    return 0;
}

std::optional<std::vector<Appcast::Item>> Appcast::parse(const QByteArray& xml) {
    const QString ns = QString::fromLatin1(sparkleNamespace);
    QXmlStreamReader reader(xml);
    std::vector<Item> items;
    bool rss = false, channel = false;
    // itemDepth is the depth of the open item, or -1 when no item is open.
    int depth = 0, itemDepth = -1;
    Item item;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            ++depth;
            const auto name = reader.name();
            if (depth == 1) {
                if (name != QStringLiteral("rss")) return std::nullopt;
                rss = true;
            } else if (depth == 2 && name == QStringLiteral("channel")) {
                channel = true;
            } else if (depth == 3 && channel && name == QStringLiteral("item")) {
                itemDepth = depth;
                item = Item{};
            } else if (itemDepth > 0 && depth == itemDepth + 1) {
                const bool sparkle = reader.namespaceUri() == ns;
                if (sparkle && name == QStringLiteral("version")) {
                    // readElementText consumes the element through its end tag, so no end event
                    // comes for it and depth is stepped back by hand. Without this, later items
                    // would be looked for at the wrong depth.
                    item.version = reader.readElementText().trimmed();
                    --depth;
                } else if (sparkle && name == QStringLiteral("shortVersionString")) {
                    item.shortVersion = reader.readElementText().trimmed();
                    --depth;
                } else if (sparkle && name == QStringLiteral("releaseNotesLink")) {
                    item.releaseNotesLink = reader.readElementText().trimmed();
                    --depth;
                } else if (reader.namespaceUri().isEmpty() && name == QStringLiteral("title")) {
                    item.title = reader.readElementText().trimmed();
                    --depth;
                } else if (reader.namespaceUri().isEmpty() && name == QStringLiteral("link")) {
                    item.link = reader.readElementText().trimmed();
                    --depth;
                } else if (reader.namespaceUri().isEmpty() &&
                           name == QStringLiteral("description")) {
                    // Notes written as markup without CDATA still read as their text.
                    item.description =
                        reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
                    --depth;
                } else if (name == QStringLiteral("enclosure")) {
                    const auto attributes = reader.attributes();
                    if (item.version.isEmpty())
                        item.version =
                            attributes.value(ns, QStringLiteral("version")).toString().trimmed();
                    if (item.shortVersion.isEmpty())
                        item.shortVersion =
                            attributes.value(ns, QStringLiteral("shortVersionString"))
                                .toString()
                                .trimmed();
                }
            }
        } else if (reader.isEndElement()) {
            if (depth == itemDepth) {
                // An item without a version is dropped.
                if (!item.version.isEmpty()) items.push_back(item);
                itemDepth = -1;
            }
            --depth;
        }
    }
    // A reader error, a truncated document included, discards items already read. A channel with
    // no items gives an empty list, not none.
    if (reader.hasError() || !rss || !channel) return std::nullopt;
    return items;
}

std::optional<Appcast::Item> Appcast::newerThan(const std::vector<Item>& items,
                                                const QString& currentBuild) {
    std::optional<Item> best;
    for (const Item& item : items) {
        // Only versions strictly above the build count. A later item replaces the best only when
        // strictly higher, so the first of equal versions wins. For build "100", the items "101"
        // and "101b" give "101", because "101b" is older.
        if (compareVersions(item.version, currentBuild) <= 0) continue;
        if (!best || compareVersions(item.version, best->version) > 0) best = item;
    }
    return best;
}

} // namespace platform
