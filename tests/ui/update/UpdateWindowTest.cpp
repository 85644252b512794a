// A newer version found by an update check is shown in its own window, with its release notes
// and a button to an https download page only.

#include "ui/update/UpdateWindow.h"
#include "app/Updater.h"
#include "platform/Bundle.h"
#include "platform/fake/FakeWorkspace.h"
#include "platform/linux/LinuxSoftwareUpdate.h"
#include "support/LocalHttpServer.h"
#include "support/WaitUntil.h"
#include "ui/update/model/UpdateWindowModel.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QPlainTextEdit>

using platform::SoftwareUpdate;

namespace {

// Builds the update as the checker would report it, build "42" shown as "1.5", with the given info
// page; the release notes and the notes page default to empty.
SoftwareUpdate::Update found(const QString& infoURL, const QString& notes = {},
                             const QString& notesURL = {}) {
    SoftwareUpdate::Update u;
    u.version = QStringLiteral("42");
    u.displayVersion = QStringLiteral("1.5");
    u.infoURL = infoURL;
    u.releaseNotes = notes;
    u.releaseNotesURL = notesURL;
    return u;
}

// The real checker, but reading the feed from a test server: the updater's own delegate only
// ever names an https feed, so its address is swapped while everything it hears is passed on.
class LocalFeed : public SoftwareUpdate {
public:
    // Wraps a real Linux checker built for the given running build; the test passes "41", so the
    // feed's build 42 counts as newer.
    LocalFeed(QString url, QString build) : url_(std::move(url)), real_(std::move(build)) {}
    // Every controller comes from the wrapped checker, but with the caller's delegate behind a
    // Redirect, so the checker asks the Redirect, not the updater, for the feed address.
    std::unique_ptr<Controller> makeController(std::shared_ptr<Delegate> delegate) override {
        return real_.makeController(std::make_shared<Redirect>(url_, std::move(delegate)));
    }

private:
    // Overrides only the feed address; the end of each cycle and each valid update go straight to
    // the inner delegate, so the updater hears exactly what the checker found.
    struct Redirect : Delegate {
        Redirect(QString url, std::shared_ptr<Delegate> inner)
            : url(std::move(url)), inner(std::move(inner)) {}
        std::optional<QString> feedURLString() override { return url; }
        void didFinishUpdateCycle(const std::optional<Error>& e) override {
            inner->didFinishUpdateCycle(e);
        }
        void didFindValidUpdate(const Update& u) override { inner->didFindValidUpdate(u); }
        QString url;
        std::shared_ptr<Delegate> inner;
    };
    QString url_;
    // Does the real fetching and version comparison; LocalFeed only decides which delegate it
    // talks to.
    platform::LinuxSoftwareUpdate real_;
};

} // namespace

// Each case runs the model with "1.4" as the running version; a page that is not https, from any
// scheme, is replaced by the site's own download page, and missing notes become a fixed sentence.
TEST(UpdateWindowModel, NamesTheVersionAndOffersOnlyHttpsPages) {
    const QString site = QStringLiteral("tolvenor.app");
    struct Case {
        const char* name;
        SoftwareUpdate::Update update;
        std::optional<QUrl> download;
        std::optional<QUrl> notesPage;
        QString notes;
    } cases[] = {
        {"the release's own https page", found("https://tolvenor.app/releases/1.5", "Faster."),
         QUrl("https://tolvenor.app/releases/1.5"), std::nullopt, "Faster."},
        {"a plain-http page falls back to the site's download page",
         found("http://tolvenor.app/releases/1.5"), QUrl("https://tolvenor.app/download"),
         std::nullopt, "No release notes came with this version."},
        {"other schemes too", found("file:///etc/passwd", {}, "javascript:alert(1)"),
         QUrl("https://tolvenor.app/download"), std::nullopt,
         "No release notes came with this version."},
        {"markup notes read as text, never rendered",
         found("", "<h2>New</h2><ul><li>Fast &amp; small</li><li><img src=x>Fixed</li></ul>",
               "https://tolvenor.app/notes/1.5"),
         QUrl("https://tolvenor.app/download"), QUrl("https://tolvenor.app/notes/1.5"),
         "New\n\u2022 Fast & small\n\u2022 Fixed"},
    };
    for (const Case& c : cases) {
        // Tags every failure in this pass with the case's name, since all four cases share the
        // same expectations.
        SCOPED_TRACE(c.name);
        const UpdateWindowModel m = UpdateWindowModel::make(c.update, QStringLiteral("1.4"), site);
        EXPECT_EQ(m.downloadPage, c.download);
        EXPECT_EQ(m.releaseNotesPage, c.notesPage);
        EXPECT_EQ(m.notes, c.notes);
        // The line names the display version "1.5", never the build number "42".
        EXPECT_TRUE(m.line.contains(QStringLiteral("Tolvenor 1.5 is out; you have 1.4.")));
    }
}

TEST(UpdateWindow, AFeedListingANewerBuildBringsTheWindow) {
    LocalHttpServer server;
    ASSERT_TRUE(server.isListening());
    const QByteArray feed =
        "<?xml version=\"1.0\"?><rss version=\"2.0\" "
        "xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel>"
        "<item><title>Version 1.5</title><link>https://tolvenor.app/releases/1.5</link>"
        "<description><![CDATA[<p>Quicker panel.</p>]]></description>"
        "<sparkle:version>42</sparkle:version>"
        "<sparkle:shortVersionString>1.5</sparkle:shortVersionString>"
        "<enclosure url=\"https://tolvenor.app/Tolvenor-1.5.dmg\" length=\"1\"/></item>"
        "</channel></rss>";
    // Every request gets the same feed whatever its path, so the redirected address only has to
    // reach this server.
    server.setHandler([&](const LocalHttpServer::Request&) {
        LocalHttpServer::Response r;
        r.body = feed;
        r.contentType = "application/xml";
        return r;
    });
    // Running build "41" against the feed's 42 makes the controller's first check report an
    // update.
    LocalFeed local(server.baseUrl() + QStringLiteral("/appcast.xml"), QStringLiteral("41"));
    SoftwareUpdate::install(&local);
    // The bundle names the https feed the updater expects; the Redirect swaps in the local http
    // address underneath it.
    Bundle::setOverridesForTesting(QVariantMap{{"SUFeedURL", "https://tolvenor.app/appcast.xml"}});
    // Records each opened address instead of starting a browser, so the button's target can be
    // read back.
    platform::FakeWorkspace browser;
    platform::Workspace::install(&browser);

    {
        // Scoped so the updater and its window are gone before the platform hooks below are
        // uninstalled.
        Updater updater;
        ASSERT_NE(updater.controller(), nullptr);
        UpdateWindow::follow(updater);
        // The controller's own first check finds build 42 above the running 41.
        ASSERT_TRUE(waitUntil(
            [] { return UpdateWindow::shown() && UpdateWindow::shown()->isVisible(); }, 10000));
        UpdateWindow* window = UpdateWindow::shown();
        // feedError stays empty when a cycle ends with a found version.
        EXPECT_FALSE(updater.feedError()); // a found version is no failure
        EXPECT_TRUE(window->model().line.contains(QStringLiteral("1.5")));
        // The CDATA paragraph in the feed's description arrives as plain text, its markup dropped.
        EXPECT_EQ(window->findChild<QPlainTextEdit*>()->toPlainText(), "Quicker panel.");

        // The phone's "/update" or the menu finds it again: the same window shows it again.
        window->close();
        // A second background check finds the same build 42; the closed window must come back
        // rather than a new one.
        updater.controller()->checkForUpdatesInBackground();
        ASSERT_TRUE(waitUntil([&] { return window->isVisible(); }, 10000));
        EXPECT_EQ(UpdateWindow::shown(), window);

        // The button opens the release's https page, never the package in the feed.
        QAbstractButton* download = nullptr;
        // The button is found by its label; if several shared it, the last one found would win.
        for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
            if (b->text() == QStringLiteral("Open Download Page")) download = b;
        ASSERT_NE(download, nullptr);
        download->click();
        // Exactly one page is opened: the release's link from the feed, not the enclosure's
        // package address.
        ASSERT_EQ(browser.opened.size(), 1u);
        EXPECT_EQ(browser.opened[0], QUrl("https://tolvenor.app/releases/1.5"));
        // Clicking the button also closes the window.
        EXPECT_FALSE(window->isVisible());
        delete window;
    }
    // Uninstalled in reverse order so later tests get the default platform, bundle and checker.
    platform::Workspace::install(nullptr);
    Bundle::setOverridesForTesting(std::nullopt);
    SoftwareUpdate::install(nullptr);
}
