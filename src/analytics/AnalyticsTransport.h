#pragma once
// Sends one batch body to the ingestion service.

#include <functional>
#include <QByteArray>
#include <QUrl>

class AnalyticsTransport {
public:
    virtual ~AnalyticsTransport() = default;

    // Posts `body` to `url`. The completion is called exactly once, later, on the main thread,
    // with true when the service took the batch (a transport released while a send is in flight
    // drops that send's completion).
    virtual void send(const QByteArray& body, const QUrl& url,
                      std::function<void(bool delivered)> completion) = 0;
};
