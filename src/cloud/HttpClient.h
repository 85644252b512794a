#pragma once
// The one HTTP operation the widget push needs: send a request, get the answer or nothing.
// The real client speaks over the network; the relay-key self-test answers from a table, so
// that `--selftest` never leaves the machine.

#include <functional>
#include <optional>
#include <QByteArray>
#include <QUrl>
#include <utility>
#include <vector>

class HttpClient {
public:
    struct Request {
        QUrl url;
        QByteArray method = "POST";
        std::vector<std::pair<QByteArray, QByteArray>> headers; // sent as given, in order
        QByteArray body;
        int timeoutMs = 60000; // the longest stretch without progress before giving up
        // The most of the answer body that is kept; the rest is not read (the connection is
        // dropped), so a peer cannot make this process hold an endless answer.
        qint64 maxAnswerBytes = 64 * 1024;
    };

    // `status` is set whenever the peer answered over HTTP, whatever the status; without it
    // the request ended with no HTTP answer (refused, dropped, timed out, TLS failed). `body`
    // holds at most the request's `maxAnswerBytes`.
    struct Answer {
        std::optional<int> status;
        QByteArray body;
    };

    using Done = std::function<void(const Answer&)>;

    virtual ~HttpClient() = default;

    // Sends the request and calls `done` once with the answer, on the caller's thread; never
    // after the client is gone.
    virtual void send(const Request& request, Done done) = 0;
};
