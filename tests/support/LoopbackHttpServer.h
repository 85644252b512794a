#pragma once
// A small real HTTP/1.1 server on 127.0.0.1 for tests of the program's HTTP peers. It answers
// on the test's own thread while the test runs the event loop (waitUntil, ...). Every request
// is recorded; each answer comes from a handler, which may also drop the connection without an
// answer or leave the request hanging (a peer that never answers).

#include <functional>
#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QTcpServer>
#include <QUrl>
#include <vector>

class QTcpSocket;

class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;                    // "POST"
        QByteArray target;                    // "/3/device/ab12" (path and query as sent)
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;

        QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    };

    struct Response {
        enum class Kind { answer, drop, hang };
        Kind kind = Kind::answer;
        int status = 200;
        QByteArray body;
    };

    using Handler = std::function<Response(const Request&)>;

    explicit LoopbackHttpServer(QObject* parent = nullptr);
    ~LoopbackHttpServer() override;

    bool isListening() const { return server_.isListening(); }
    quint16 port() const { return server_.serverPort(); }
    // "http://127.0.0.1:<port>" followed by `path`.
    QUrl url(const QString& path = QString()) const;

    void setHandler(Handler handler) { handler_ = std::move(handler); }
    // Every request answered with this status and body.
    void answerAll(int status, const QByteArray& body = {});

    const std::vector<Request>& requests() const { return requests_; }
    void clearRequests() { requests_.clear(); }

private:
    void accept();
    void readFrom(QTcpSocket* socket);

    QTcpServer server_;
    Handler handler_;
    std::vector<Request> requests_;
    QMap<QTcpSocket*, QByteArray> buffers_;
};
