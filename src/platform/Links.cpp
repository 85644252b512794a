/*
 * Derives the app's fixed addresses. The update feed is read from the bundle on every call and
 * passed through feedURL's checks, while the relay and iPhone addresses are built once, on first
 * use, and kept for the rest of the run; selfTest runs feedURL over five fixed inputs.
 */
#include "platform/Links.h"

#include "platform/DeploymentHost.h"
#include "platform/SiteLinks.h"
#include "platform/Bundle.h"
#include "process/SelfTestOutput.h"

namespace Links {
namespace {

// Spaces of every kind and tabs; line breaks are not blanks.
bool isBlank(QChar c) {
    // Separator_Space covers the ordinary space and the other Unicode spaces, such as the no-break
    // one; line and paragraph separators belong to other categories.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString withoutBlanks(const QString& text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

std::optional<QUrl> feedURL(const std::optional<QString>& value) {
    if (!value) return std::nullopt;
    const QString text = withoutBlanks(*value);
    // The check runs on the trimmed text before any parsing, so "$(" anywhere in it refuses the
    // value.
    if (text.contains(QStringLiteral("$("))) return std::nullopt;
    if (text.isEmpty()) return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    // The parser folds the scheme to lower case; the rule compares it as written.
    if (!text.startsWith(QStringLiteral("https:")) || url.scheme() != QStringLiteral("https"))
        return std::nullopt;
    // A valid https URL without an authority, such as one written "https:path", has no host and is
    // refused.
    if (url.host().isEmpty()) return std::nullopt;
    return url;
}

std::optional<QUrl> updateFeedURL() {
    const auto value = Bundle::value(QStringLiteral("SUFeedURL"));
    // A missing or non-string value goes through feedURL like any other absent one.
    if (!value || value->typeId() != QMetaType::QString) return feedURL(std::nullopt);
    return feedURL(value->toString());
}

QString relayHost() {
    return DeploymentHost::fromBundle(QStringLiteral("TolvenorRelayHost"),
                                      QStringLiteral("relay.tolvenor.app"));
}

QUrl widgetRelayURL() {
    // Built once, so a bundle value that changes later is not picked up by this URL.
    static const QUrl url = DeploymentHost::httpsURL(relayHost(), QStringLiteral("/push"));
    return url;
}

QUrl iPhoneAppURL() {
    static const QUrl url = SiteLinks::iPhone();
    return url;
}

bool selfTest() {
    const QString prefix = QStringLiteral("update feed");
    const QString address = QStringLiteral("https://example.com/appcast.xml");
    bool all = true;
    all &= SelfTestOutput::report(prefix, QStringLiteral("no key: off"), !feedURL(std::nullopt));
    all &= SelfTestOutput::report(prefix, QStringLiteral("blank: off"),
                                  !feedURL(QStringLiteral("  ")));
    all &= SelfTestOutput::report(prefix, QStringLiteral("unfilled build setting: off"),
                                  !feedURL(QStringLiteral("$(TOLVENOR_FEED_URL)")));
    all &= SelfTestOutput::report(prefix, QStringLiteral("plain http: off"),
                                  !feedURL(QStringLiteral("http://example.com/appcast.xml")));
    // The surrounding spaces are trimmed away, so the result must match the bare address exactly.
    const auto on = feedURL(QStringLiteral(" ") + address + QStringLiteral(" "));
    all &= SelfTestOutput::report(prefix, QStringLiteral("https: on"),
                                  on && on->toString() == address);
    return all;
}

} // namespace Links
