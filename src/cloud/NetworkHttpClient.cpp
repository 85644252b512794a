#include "cloud/NetworkHttpClient.h"

#include <algorithm>
#include <memory>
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
    const qint64 cap = std::max<qint64>(0, request.maxAnswerBytes);
    // Qt stops reading from the connection while this much is waiting to be read.
    reply->setReadBufferSize(cap + 1);
    // The body is taken as it arrives, up to the cap; once more than that comes, the rest is
    // not wanted and the connection is dropped (the status, already read, still counts).
    auto cut = std::make_shared<Answer>();
    connect(reply, &QNetworkReply::readyRead, this, [reply, cut, cap] {
        cut->body.append(reply->read(cap - cut->body.size()));
        if (reply->bytesAvailable() > 0) {
            cut->status = answerOf(reply).status;
            reply->abort();
        }
    });
    // The reply belongs to the manager, which belongs to this client: once the client is gone,
    // so is the connection, and `done` is never called.
    connect(reply, &QNetworkReply::finished, this, [reply, cut, cap, done = std::move(done)]() {
        reply->deleteLater();
        if (reply->isReadable()) cut->body.append(reply->read(cap - cut->body.size()));
        Answer answer = answerOf(reply);
        if (!answer.status) answer.status = cut->status; // an answer cut short still counts
        if (answer.status) answer.body = cut->body;
        done(answer);
    });
}

HttpClient::Answer NetworkHttpClient::answerOf(QNetworkReply* reply) {
    Answer answer;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() > 0) answer.status = status.toInt();
    return answer;
}
