/*
 * Runs update checks against the feed its delegate names, once soon after construction and then on
 * a daily timer. checkForUpdatesInBackground validates the address and starts one network fetch.
 * finished then turns the reply into either a found update or an error, and end reports the result
 * to the delegate. reply_ is the shared state: while it is set a cycle is running and further
 * checks are ignored.
 */
#include "platform/linux/AppcastController.h"

#include "platform/linux/Appcast.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace platform {
namespace {

SoftwareUpdate::Error error(SoftwareUpdate::Code code, const QString& description) {
    return SoftwareUpdate::Error{SoftwareUpdate::errorDomain(), code, description};
}

} // namespace

AppcastController::AppcastController(std::shared_ptr<SoftwareUpdate::Delegate> delegate,
                                     QString currentBuild)
    : delegate_(std::move(delegate)), currentBuild_(std::move(currentBuild)) {
    // An https feed must not be followed to a plain-http address.
    network_.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    // The timer and the zero-delay shot both call the same check, and a tick during a fetch is
    // skipped.
    schedule_.setInterval(intervalMs);
    connect(&schedule_, &QTimer::timeout, this, &AppcastController::checkForUpdatesInBackground);
    schedule_.start();
    // The first cycle starts once the caller is done setting up.
    QTimer::singleShot(0, this, &AppcastController::checkForUpdatesInBackground);
}

AppcastController::~AppcastController() {
    // Disconnecting first keeps the aborted reply's finished signal from reaching an object being
    // destroyed.
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
    }
}

void AppcastController::checkForUpdatesInBackground() {
    // A check made during a fetch is dropped without telling the delegate.
    if (cycleRunning()) return;
    const std::optional<QString> feed = delegate_->feedURLString();
    const QUrl url = feed ? QUrl(*feed, QUrl::StrictMode) : QUrl();
    // Only a web address is fetched (the network layer would read files and other schemes).
    const bool web =
        url.scheme() == QStringLiteral("https") || url.scheme() == QStringLiteral("http");
    // A missing or unparsable feed, or one that is not http(s) with a host, ends the cycle at once
    // without sending anything.
    if (!url.isValid() || !web || url.host().isEmpty()) {
        end(error(SoftwareUpdate::appcastError, QStringLiteral("There is no update feed.")));
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    // tooLarge_ is reset here because it belongs to this fetch only.
    tooLarge_ = false;
    reply_ = network_.get(request);
    connect(reply_, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        // tooLarge_ is set before the abort, so finished reports the size rather than a cancelled
        // transfer.
        if (received > maxFeedBytes && reply_) {
            tooLarge_ = true;
            reply_->abort();
        }
    });
    connect(reply_, &QNetworkReply::finished, this, &AppcastController::finished);
}

void AppcastController::finished() {
    QNetworkReply* reply = reply_;
    if (!reply) return;
    // reply_ is cleared before any delegate call, so cycleRunning is false and the delegate may
    // start the next check. The reply is still read below, so it is deleted later rather than now.
    reply_.clear();
    reply->deleteLater();
    // Checked before the error code, because the abort for size also leaves an error on the reply.
    if (tooLarge_) {
        end(error(SoftwareUpdate::appcastError, QStringLiteral("The update feed is too large.")));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        end(error(SoftwareUpdate::appcastError,
                  QStringLiteral("The update feed could not be fetched: ") + reply->errorString()));
        return;
    }
    // A reply without an HTTP status reads as 0 and fails this range.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299) {
        end(error(SoftwareUpdate::appcastError,
                  QStringLiteral("The update server answered with status ") +
                      QString::number(status) + u'.'));
        return;
    }
    // Reading is capped one byte past the limit.
    const auto items = Appcast::parse(reply->read(maxFeedBytes + 1));
    if (!items) {
        end(error(SoftwareUpdate::appcastParseError,
                  QStringLiteral("The update feed could not be read.")));
        return;
    }
    const std::optional<Appcast::Item> newer = Appcast::newerThan(*items, currentBuild_);
    if (!newer) {
        end(error(SoftwareUpdate::noUpdateError, QStringLiteral("You're up to date.")));
        return;
    }
    // A newer version is listed: the delegate hears of it, so the person can be shown it.
    // Installing it is left to the person (nothing is downloaded), and the cycle succeeded.
    SoftwareUpdate::Update update;
    update.version = newer->version;
    // With no short version, the build number is shown instead.
    update.displayVersion = newer->shortVersion.isEmpty() ? newer->version : newer->shortVersion;
    update.title = newer->title;
    update.releaseNotes = newer->description;
    update.releaseNotesURL = newer->releaseNotesLink;
    update.infoURL = newer->link;
    delegate_->didFindValidUpdate(update);
    end(std::nullopt);
}

void AppcastController::end(const std::optional<SoftwareUpdate::Error>& error) {
    delegate_->didFinishUpdateCycle(error);
}

} // namespace platform
