#include "cloud/NetworkHttpClient.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>

NetworkHttpClient::NetworkHttpClient(QObject* parent) : QObject(parent) {
    network_.setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

void NetworkHttpClient::send(const Request& request, Done done) {
    QNetworkRequest out(request.url);
    out.setTransferTimeout(request.timeoutMs);
    out.setAttribute(QNetworkRequest::Http2AllowedAttribute, true);
    if (request.url.scheme() == QStringLiteral("https")) {
        // Peer verification is the default; it is set here so that no later change of the
        // process-wide default can turn it off for these requests.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        out.setSslConfiguration(tls);
    }
    for (const auto& [name, value] : request.headers)
        out.setRawHeader(name, value);
    QNetworkReply* reply = network_.sendCustomRequest(out, request.method, request.body);
    // The reply belongs to the manager, which belongs to this client: once the client is gone,
    // so is the connection, and `done` is never called.
    connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)]() {
        reply->deleteLater();
        done(answerOf(reply));
    });
}

HttpClient::Answer NetworkHttpClient::answerOf(QNetworkReply* reply) {
    Answer answer;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() > 0) {
        answer.status = status.toInt();
        answer.body = reply->readAll();
    }
    return answer;
}
