#pragma once
// Sends a link to a nearby phone. This desktop has no such sharing service, so the link opens
// in the default browser instead, where the person can pass it on.

#include <QUrl>

namespace AirDrop {

// True when something took the link (the sharing service or the browser).
bool send(const QUrl& url);

} // namespace AirDrop
