#pragma once
// A small real HTTP/1.1 server on 127.0.0.1 for tests of the program's HTTP peers. It runs on
// the test's own thread: it answers while the test runs the event loop (waitUntil, a QProcess
// wait loop, ...). Every request is recorded; the answer comes from a handler (200 with an
// empty body unless set). It can be closed and opened again on the same port, to play a
// service that goes away and comes back.

#include <functional>
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <vector>

class QTcpSocket;

class LocalHttpServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;                    // "POST"
        QByteArray target;                    // "/batch/" (path and query as sent)
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;

        QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    };

    struct Response {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "text/plain";
        // Milliseconds to wait before answering (a slow service).
        int delayMs = 0;
    };

    using Handler = std::function<Response(const Request&)>;

    // Listens on 127.0.0.1 at `port` (any free port when 0).
    explicit LocalHttpServer(quint16 port = 0, QObject* parent = nullptr);
    ~LocalHttpServer() override;

    bool isListening() const { return server_.isListening(); }
    quint16 port() const { return port_; }
    // "http://127.0.0.1:<port>"
    QString baseUrl() const;

    // Stops listening and drops open connections; the port is kept for `listen()`.
    void close();
    // Listens again (on the same port unless one is given); false when that fails.
    bool listen(quint16 port = 0);

    void setHandler(Handler handler) { handler_ = std::move(handler); }
    // A shortcut: every request answered with this status.
    void setStatus(int status);

    const std::vector<Request>& requests() const { return requests_; }
    void clearRequests() { requests_.clear(); }

signals:
    void requestReceived();

private:
    void accept();
    void readFrom(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const Response& response);

    QTcpServer server_;
    quint16 port_ = 0;
    Handler handler_;
    std::vector<Request> requests_;
    QMap<QTcpSocket*, QByteArray> buffers_;
};
