#pragma once
// The program's analytics transport: one JSON POST through Qt's network access manager, with a
// 15-second time-out; delivered means an HTTP status from 200 to 299.

#include "analytics/AnalyticsTransport.h"

#include <memory>

class QNetworkAccessManager;

class URLSessionTransport : public AnalyticsTransport {
public:
    // Create and use on the main thread.
    URLSessionTransport();
    ~URLSessionTransport() override;

    void send(const QByteArray& body, const QUrl& url,
              std::function<void(bool delivered)> completion) override;

    static constexpr int timeoutMs = 15000;

private:
    std::unique_ptr<QNetworkAccessManager> manager_;
};
