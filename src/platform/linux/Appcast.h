#pragma once
// The update feed: an RSS document whose items name released versions in the "sparkle"
// namespace (`sparkle:version` as an element of the item or an attribute of its enclosure,
// `sparkle:shortVersionString` likewise), with the item's title, its web page (`link`), its
// release notes (`description`, or a `sparkle:releaseNotesLink`). Nothing is downloaded: the
// enclosure is a package for another system.

#include <optional>
#include <QByteArray>
#include <QString>
#include <vector>

namespace platform {

class Appcast {
public:
    struct Item {
        QString version;      // the build number the release carries
        QString shortVersion; // its marketing version; may be empty
        QString title;        // may be empty
        QString link;         // the release's web page, as written; may be empty
        QString description;  // the release notes (often HTML), as written; may be empty
        QString releaseNotesLink; // a page of release notes, as written; may be empty
        bool operator==(const Item&) const = default;
    };

    // The items that name a version, in feed order; none when the text is not an RSS
    // document with a channel.
    static std::optional<std::vector<Item>> parse(const QByteArray& xml);

    // The item of the highest version above `currentBuild`; none when no item is newer.
    static std::optional<Item> newerThan(const std::vector<Item>& items,
                                         const QString& currentBuild);

    // Negative, zero or positive as `a` is older than, the same as or newer than `b`. Runs of
    // digits compare as numbers, other runs as text; a missing number counts as 0 and a
    // trailing text part ("1.0b2") makes a version older than the same one without it.
    static int compareVersions(const QString& a, const QString& b);

    static constexpr const char* sparkleNamespace =
        "http://www.andymatuschak.org/xml-namespaces/sparkle";
};

} // namespace platform
