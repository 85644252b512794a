#include "analytics/URLSessionTransport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

URLSessionTransport::URLSessionTransport() : manager_(std::make_unique<QNetworkAccessManager>()) {}

URLSessionTransport::~URLSessionTransport() = default;

void URLSessionTransport::send(const QByteArray& body, const QUrl& url,
                               std::function<void(bool delivered)> completion) {
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    QNetworkReply* reply = manager_->post(request, body);
    // The reply belongs to the manager: a transport released mid-send takes its replies with it,
    // and those completions are then never called (their owner is gone too).
    QObject::connect(
        reply, &QNetworkReply::finished, reply, [reply, completion = std::move(completion)] {
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            const int code = status.isValid() ? status.toInt() : 0;
            reply->deleteLater();
            // The body and the error are of no interest: only delivered or not.
            if (completion) completion(code >= 200 && code <= 299);
        });
}
