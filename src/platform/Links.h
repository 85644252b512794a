#pragma once
// Every address the app opens or calls that the person does not configure: the update feed
// (taken only under a strict rule), the widget push relay and the iPhone app's page.

#include <optional>
#include <QString>
#include <QUrl>

namespace Links {

// The bundle's feed address ("SUFeedURL") under `feedURL`'s rule, read afresh on every call;
// a value that is missing or not a string counts as absent.
std::optional<QUrl> updateFeedURL();

// The rule for a feed address: blanks and tabs (not line breaks) around it are dropped; a
// value still holding "$(" (a build setting never filled in) is refused; what remains must
// parse as a URL written with the scheme "https" in lower case and have a host.
std::optional<QUrl> feedURL(const std::optional<QString>& value);

// The push relay endpoint: https, the relay's host, "/push".
QUrl widgetRelayURL();
// The iPhone app's web page (`SiteLinks::iPhone`).
QUrl iPhoneAppURL();
// The relay's host: the bundle's "TolvenorRelayHost" when it is a plain host name, else the
// built-in one.
QString relayHost();

// Five cases of the feed rule, one "update feed: " line each; true when all passed.
bool selfTest();

} // namespace Links
