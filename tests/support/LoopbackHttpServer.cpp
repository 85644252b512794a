/*
 * Runs a minimal HTTP/1.1 server on the loopback address and answers each request through the
 * current handler. accept() takes new sockets, and readFrom() parses every complete request in a
 * socket's buffer, records it in requests_, then answers, drops or hangs as the handler's Response
 * says. Partial data stays in buffers_, keyed by socket, until the rest arrives. The buffer entry
 * is removed when the socket disconnects or is dropped.
 */
#include "support/LoopbackHttpServer.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace {

// Gives the reason phrase for the status line; any code not listed gets "Status", so 418 is sent
// as "HTTP/1.1 418 Status".
QByteArray reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 410:
        return "Gone";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer(QObject* parent) : QObject(parent) {
    // The default handler answers 200 with an empty body, since Response{} holds those defaults.
    handler_ = [](const Request&) { return Response{}; };
    // The signal is connected before listen() so that no incoming connection is missed.
    connect(&server_, &QTcpServer::newConnection, this, &LoopbackHttpServer::accept);
    // Port 0 lets the system choose a free port, which port() and url() then report.
    server_.listen(QHostAddress::LocalHost, 0);
}

LoopbackHttpServer::~LoopbackHttpServer() {
    server_.close();
}

QUrl LoopbackHttpServer::url(const QString& path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:") + QString::number(port()) + path);
}

void LoopbackHttpServer::answerAll(int status, const QByteArray& body) {
    handler_ = [status, body](const Request&) {
        Response response;
        response.status = status;
        response.body = body;
        return response;
    };
}

void LoopbackHttpServer::accept() {
    // Loops because several connections can be pending when newConnection is emitted once.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        // Parenting to the server deletes any socket still open when the server goes.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            buffers_.remove(socket);
            socket->deleteLater();
        });
    }
}

void LoopbackHttpServer::readFrom(QTcpSocket* socket) {
    QByteArray& buffer = buffers_[socket];
    buffer += socket->readAll();
    // One connection may carry several requests in turn (keep-alive).
    while (true) {
        // Only a complete head is parsed; without the blank line, the bytes wait for the next
        // readyRead.
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0) return;
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        Request request;
        // The request line "POST /a HTTP/1.1" splits on spaces into method "POST" and target "/a".
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            // Lines with no colon, or a colon first, are skipped.
            if (colon <= 0) continue;
            request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                   lines[i].mid(colon + 1).trimmed());
        }
        // A missing Content-Length header reads as an empty value, so the length is 0.
        const qsizetype length = request.header("content-length").toLongLong();
        // Waits for the whole body: with the head ending at offset 40 and a length of 5, the
        // buffer needs 49 bytes.
        if (buffer.size() < headEnd + 4 + length) return;
        request.body = buffer.mid(headEnd + 4, length);
        buffer.remove(0, headEnd + 4 + length);
        // The request is recorded before the handler runs, so dropped and hung requests are
        // recorded too.
        requests_.push_back(request);

        const Response response = handler_(request);
        // A hang writes nothing and stops parsing; any later requests in the buffer wait for more
        // data.
        if (response.kind == Response::Kind::hang) return;
        if (response.kind == Response::Kind::drop) {
            buffers_.remove(socket);
            socket->abort();
            return;
        }
        QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                         reason(response.status) + "\r\n";
        out += "Content-Type: text/plain; charset=utf-8\r\n";
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n\r\n";
        out += response.body;
        socket->write(out);
    }
}
