// The update feed: reading its versions, comparing versions, and the checker against a real
// HTTP server on 127.0.0.1.

#include "platform/linux/Appcast.h"
#include "platform/linux/AppcastController.h"
#include "platform/linux/LinuxSoftwareUpdate.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <QTcpServer>
#include <QTcpSocket>

using platform::Appcast;
using platform::SoftwareUpdate;

namespace {

// Wraps the given item markup in an RSS 2.0 channel that declares the sparkle namespace; an empty
// argument gives a valid channel with no items, which parse must read as an empty list rather than
// a failure.
QByteArray feed(const QByteArray& items) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/"
           "sparkle\">\n<channel><title>Tolvenor</title>\n" +
           items + "</channel></rss>\n";
}

// The build goes into sparkle:version and the short version into both shortVersionString and the
// title, so item("42", "1.5") is build 42 titled "Version 1.5".
QByteArray item(const QByteArray& build, const QByteArray& shortVersion) {
    return "<item><title>Version " + shortVersion + "</title><sparkle:version>" + build +
           "</sparkle:version><sparkle:shortVersionString>" + shortVersion +
           "</sparkle:shortVersionString><enclosure url=\"https://example.com/t.tar.gz\" "
           "length=\"1\" type=\"application/octet-stream\"/></item>\n";
}

// A one-answer-per-connection HTTP server on 127.0.0.1, in the test's own thread.
class FeedServer {
public:
    // Listening on port 0 lets the system pick a free port, which url() reads back; each
    // connection's bytes gather in buffers_ until the request's headers are complete.
    FeedServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    buffers_[socket] += socket->readAll();
                    // A request is answered only once the blank line ending its headers has
                    // arrived; a request split over several reads waits in its buffer until then.
                    if (!buffers_[socket].contains("\r\n\r\n")) return;
                    // The second space-separated word of the request line is the path: "GET
                    // /appcast.xml HTTP/1.1" records "/appcast.xml".
                    requests << QString::fromLatin1(buffers_[socket].split(' ').value(1));
                    // status and body are read when the answer is written, so a test can change
                    // them between cases without a new server.
                    socket->write("HTTP/1.1 " + status +
                                  "\r\nContent-Type: application/xml\r\n"
                                  "Content-Length: " +
                                  QByteArray::number(body.size()) +
                                  "\r\nConnection: close\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString url(const QString& path = QStringLiteral("/appcast.xml")) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
    }
    bool listening() const { return server_.isListening(); }

    // Public so each case sets the reply before the controller connects.
    QByteArray status = "200 OK";
    QByteArray body;
    QStringList requests; // the paths asked for

private:
    QTcpServer server_;
    std::map<QTcpSocket*, QByteArray> buffers_;
};

// feedURLString hands the controller the feed address, where nullopt means no feed is set; each
// finished cycle appends its outcome to cycles, where nullopt means success.
struct RecordingDelegate : SoftwareUpdate::Delegate {
    std::optional<QString> feed;
    std::vector<std::optional<SoftwareUpdate::Error>> cycles;

    std::optional<QString> feedURLString() override { return feed; }
    void didFinishUpdateCycle(const std::optional<SoftwareUpdate::Error>& error) override {
        cycles.push_back(error);
    }
};

} // namespace

// Each pair is checked in both orders, so compareVersions must also return the negated result when
// its arguments are swapped.
TEST(AppcastTest, ComparesVersions) {
    // Each case covers one rule: numeric parts compare as numbers (2 < 10), and missing trailing
    // zeros compare equal. A pre-release tag sorts below the release, rc sorts above b, and
    // leading zeros are ignored. Digits past the 64-bit range still compare.
    struct Case {
        const char* a;
        const char* b;
        int expect;
    } cases[] = {
        {"2", "10", -1},         {"1.10", "1.9", 1},
        {"1.0", "1", 0},         {"1", "1.0.1", -1},
        {"1.0.0", "1", 0},       {"1.0b2", "1.0", -1},
        {"1.0b2", "1.0b10", -1}, {"1.0rc1", "1.0b9", 1},
        {"007", "7", 0},         {"99999999999999999999", "99999999999999999998", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(Appcast::compareVersions(QString::fromLatin1(c.a), QString::fromLatin1(c.b)),
                  c.expect);
        EXPECT_EQ(Appcast::compareVersions(QString::fromLatin1(c.b), QString::fromLatin1(c.a)),
                  -c.expect);
    }
}

TEST(AppcastTest, ReadsTheVersionsOfAFeed) {
    // The third item carries its versions as enclosure attributes; the fourth has no version and
    // is dropped, which leaves three items.
    const auto items =
        Appcast::parse(feed(item("41", "1.4") + item("42", "1.5") +
                            "<item><title>from the enclosure</title><enclosure url=\"https://x/y\" "
                            "sparkle:version=\"43\" sparkle:shortVersionString=\"1.6\"/></item>"
                            "<item><title>no version at all</title></item>"));
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 3u);
    EXPECT_EQ(items->at(0).version, "41");
    EXPECT_EQ(items->at(0).shortVersion, "1.4");
    EXPECT_EQ(items->at(0).title, "Version 1.4");
    EXPECT_EQ(items->at(2).version, "43");
    EXPECT_EQ(items->at(2).shortVersion, "1.6");
    // Builds 41, 42 and 43 are all newer than 7, and 43 is returned, so newerThan picks the
    // highest newer item, not the first.
    EXPECT_EQ(Appcast::newerThan(*items, "42")->version, "43");
    EXPECT_EQ(Appcast::newerThan(*items, "7")->shortVersion, "1.6");
    // An item whose build equals the given one does not count as newer, so the result is empty.
    EXPECT_FALSE(Appcast::newerThan(*items, "43"));

    // An empty channel parses to an empty list, while input that is not a complete RSS channel
    // gives no list at all.
    EXPECT_TRUE(Appcast::parse(feed(""))->empty());
    for (const QByteArray& bad : {QByteArray(), QByteArray("<html><body>hi</body></html>"),
                                  QByteArray("<rss><channel><item>"), QByteArray("not xml"),
                                  QByteArray("<rss version=\"2.0\"></rss>")}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_FALSE(Appcast::parse(bad));
    }
}

// Build 6 is running, so a feed listing 7 and 12 is a success. A feed whose newest item is build 6
// reports noUpdateError, the same as an empty feed.
TEST(AppcastTest, CheckerReportsEachOutcomeInTheFacilitysTerms) {
    FeedServer server;
    ASSERT_TRUE(server.listening());
    struct Case {
        const char* name;
        QByteArray status;
        QByteArray body;
        std::optional<qint64> code; // none: the cycle succeeded
    } cases[] = {
        {"newer version listed", "200 OK", feed(item("7", "0.7") + item("12", "1.2")),
         std::nullopt},
        {"nothing newer", "200 OK", feed(item("5", "0.5") + item("6", "0.6")),
         SoftwareUpdate::noUpdateError},
        {"empty feed", "200 OK", feed(""), SoftwareUpdate::noUpdateError},
        {"not a feed", "200 OK", "<html>maintenance</html>", SoftwareUpdate::appcastParseError},
        {"missing", "404 Not Found", "gone", SoftwareUpdate::appcastError},
        {"server error", "503 Service Unavailable", "", SoftwareUpdate::appcastError},
        {"too large", "200 OK",
         QByteArray(int(platform::AppcastController::maxFeedBytes) + 1024, 'x'),
         SoftwareUpdate::appcastError},
    };
    // Each case gets its own delegate and controller, while sharing the one server.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.status = c.status;
        server.body = c.body;
        server.requests.clear();
        auto delegate = std::make_shared<RecordingDelegate>();
        delegate->feed = server.url();
        // Build 6 is running; the controller's own first check starts at once.
        auto controller = platform::LinuxSoftwareUpdate("6").makeController(delegate);
        ASSERT_TRUE(waitUntil([&] { return !delegate->cycles.empty(); }, 10000));
        // Every controller makes exactly one request, for the feed's path.
        EXPECT_EQ(server.requests, QStringList{"/appcast.xml"});
        const auto& error = delegate->cycles.front();
        EXPECT_EQ(error.has_value(), c.code.has_value());
        if (error && c.code) {
            EXPECT_EQ(error->domain, SoftwareUpdate::errorDomain());
            EXPECT_EQ(error->code, *c.code);
            EXPECT_FALSE(error->description.isEmpty());
        }
    }
}

TEST(AppcastTest, CheckerRunsOneCycleAtATimeAndNeedsAWebAddress) {
    FeedServer server;
    server.body = feed(item("9", "0.9"));
    auto delegate = std::make_shared<RecordingDelegate>();
    delegate->feed = server.url();
    auto controller = platform::LinuxSoftwareUpdate("6").makeController(delegate);
    // Asked again while the first cycle runs: still one request, one cycle.
    QCoreApplication::processEvents();
    controller->checkForUpdatesInBackground();
    controller->checkForUpdatesInBackground();
    ASSERT_TRUE(waitUntil([&] { return !delegate->cycles.empty(); }));
    // One more round of events gives a wrongly queued second cycle the chance to report before the
    // count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(delegate->cycles.size(), 1u);
    EXPECT_EQ(server.requests.size(), 1);
    // A later request is a new cycle.
    controller->checkForUpdatesInBackground();
    ASSERT_TRUE(waitUntil([&] { return delegate->cycles.size() == 2; }));

    // No feed, a file, or nobody listening: a failed cycle, never a success.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString refused = QStringLiteral("http://127.0.0.1:%1/a.xml").arg(closed.serverPort());
    closed.close();
    // No feed, a file URL and a refused connection must each end the cycle with appcastError,
    // never with success or noUpdateError.
    for (const std::optional<QString>& feedURL :
         {std::optional<QString>(), std::optional<QString>("file:///etc/hostname"),
          std::optional<QString>(refused)}) {
        SCOPED_TRACE(feedURL.value_or("none").toStdString());
        auto d = std::make_shared<RecordingDelegate>();
        d->feed = feedURL;
        auto c = platform::LinuxSoftwareUpdate("6").makeController(d);
        ASSERT_TRUE(waitUntil([&] { return !d->cycles.empty(); }, 10000));
        ASSERT_TRUE(d->cycles.front());
        EXPECT_EQ(d->cycles.front()->code, SoftwareUpdate::appcastError);
    }
}
