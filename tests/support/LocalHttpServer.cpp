/*
 * A small HTTP/1.1 server that runs on the test's thread. accept gives each new connection an
 * empty buffer in buffers_, and readFrom appends incoming bytes, peels off complete requests one
 * at a time, records each one, asks the handler for a response and writes it at once or after
 * delayMs. An entry in buffers_ marks a live connection: close and the disconnect handler remove
 * entries, and readFrom and delayed answers check for the entry before they touch a socket.
 */
#include "support/LocalHttpServer.h"

#include <optional>
#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// Codes not listed get the phrase "Status", so 418 is sent as "418 Status".
QByteArray reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// The body of a chunked message starting at `from`, and where the message ends; nothing while
// it is incomplete.
std::optional<std::pair<QByteArray, qsizetype>> dechunk(const QByteArray& buffer, qsizetype from) {
    // Each size line is hex, and anything after ';' is dropped. For example,
    // "5\r\nhello\r\n0\r\n\r\n" gives body "hello" and an end just after the final blank line.
    QByteArray body;
    qsizetype at = from;
    for (;;) {
        const qsizetype lineEnd = buffer.indexOf("\r\n", at);
        if (lineEnd < 0) return std::nullopt;
        bool ok = false;
        const qsizetype size =
            buffer.mid(at, lineEnd - at).split(';').first().trimmed().toLongLong(&ok, 16);
        // An unreadable size ends the message at the end of the buffer, so all of it is consumed.
        if (!ok) return std::pair{body, buffer.size()}; // malformed: take what came
        at = lineEnd + 2;
        if (size == 0) {
            // Trailers end with an empty line.
            const qsizetype end = buffer.indexOf("\r\n", at);
            if (end < 0) return std::nullopt;
            // No trailers: the message ends right after the empty line.
            if (end == at) return std::pair{body, end + 2};
            const qsizetype trailersEnd = buffer.indexOf("\r\n\r\n", at);
            if (trailersEnd < 0) return std::nullopt;
            return std::pair{body, trailersEnd + 4};
        }
        // Waits until both the chunk's data and its closing CRLF have arrived.
        if (buffer.size() < at + size + 2) return std::nullopt;
        body += buffer.mid(at, size);
        at += size + 2;
    }
}

} // namespace

LocalHttpServer::LocalHttpServer(quint16 port, QObject* parent) : QObject(parent) {
    connect(&server_, &QTcpServer::newConnection, this, &LocalHttpServer::accept);
    // The result is not checked; isListening() tells whether the port could be opened.
    listen(port);
}

LocalHttpServer::~LocalHttpServer() {
    close();
}

QString LocalHttpServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

bool LocalHttpServer::listen(quint16 port) {
    if (server_.isListening()) return true;
    // Port 0 falls back to port_, which is 0 the first time (any free port) and the remembered
    // port after close.
    if (!server_.listen(QHostAddress::LocalHost, port ? port : port_)) return false;
    port_ = server_.serverPort();
    return true;
}

void LocalHttpServer::close() {
    server_.close();
    // buffers_ is emptied before the sockets are aborted, so readFrom and pending delayed answers
    // leave these sockets alone.
    const auto sockets = buffers_.keys();
    buffers_.clear();
    for (QTcpSocket* socket : sockets) {
        socket->abort();
        socket->deleteLater();
    }
}

void LocalHttpServer::setStatus(int status) {
    handler_ = [status](const Request&) {
        Response r;
        r.status = status;
        return r;
    };
}

void LocalHttpServer::accept() {
    // Takes every pending connection, not only the first.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        buffers_.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            buffers_.remove(socket);
            socket->deleteLater();
        });
    }
}

void LocalHttpServer::readFrom(QTcpSocket* socket) {
    if (!buffers_.contains(socket)) return;
    buffers_[socket] += socket->readAll();
    // A connection may carry several requests one after the other (keep-alive).
    for (;;) {
        // The handler may close the server, which drops this connection.
        if (!buffers_.contains(socket)) return;
        QByteArray& buffer = buffers_[socket];
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0) return;
        // Splitting on '\n' leaves a '\r' on each line, which the trims below remove.
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        Request request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            // Lines without a name before the colon are ignored; when a header repeats, the later
            // value wins.
            if (colon <= 0) continue;
            request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                   lines[i].mid(colon + 1).trimmed());
        }
        qsizetype end = headEnd + 4;
        if (request.header("transfer-encoding").toLower().contains("chunked")) {
            auto chunked = dechunk(buffer, end);
            if (!chunked) return;
            request.body = chunked->first;
            end = chunked->second;
        } else {
            // With no Content-Length the body is empty.
            const qsizetype length = request.header("content-length").toLongLong();
            if (buffer.size() < end + length) return;
            request.body = buffer.mid(end, length);
            end += length;
        }
        // Only this request's bytes are removed, so a pipelined next request stays in the buffer
        // for the next pass.
        buffer.remove(0, end);

        requests_.push_back(request);
        // The request is recorded before the handler runs. Without a handler the answer is 200
        // with an empty text body.
        const Response response = handler_ ? handler_(request) : Response{};
        emit requestReceived();
        // The handler or a slot connected to requestReceived may have closed the server.
        if (!buffers_.contains(socket)) return;
        if (response.delayMs > 0) {
            // The socket may be deleted before the timer fires; QPointer then reads as null.
            QPointer<QTcpSocket> guarded(socket);
            QTimer::singleShot(response.delayMs, this, [this, guarded, response] {
                if (guarded && buffers_.contains(guarded)) answer(guarded, response);
            });
        } else {
            answer(socket, response);
        }
    }
}

void LocalHttpServer::answer(QTcpSocket* socket, const Response& response) {
    QByteArray out =
        "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason(response.status) + "\r\n";
    out += "Content-Type: " + response.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += "Connection: keep-alive\r\n\r\n";
    out += response.body;
    socket->write(out);
    socket->flush();
}
