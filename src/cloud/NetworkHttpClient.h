#pragma once
// HttpClient over Qt's network access manager: TLS certificates are always checked, HTTP/2 is
// offered (the push service requires it), and a redirect is followed only within the same
// origin, so that a credential header never travels to another host.

#include "cloud/HttpClient.h"

#include <QNetworkAccessManager>
#include <QObject>

class NetworkHttpClient : public QObject, public HttpClient {
    Q_OBJECT
public:
    explicit NetworkHttpClient(QObject* parent = nullptr);

    void send(const Request& request, Done done) override;

    // What a finished reply amounts to: any reply that carries an HTTP status is an HTTP answer
    // (Qt reports 4xx and 5xx as errors too); only one without a status is no answer.
    static Answer answerOf(class QNetworkReply* reply);

private:
    QNetworkAccessManager network_;
};
