#pragma once
// The software updater: an update controller when the build names an update feed, and the
// outcome of the last update cycle for the setup checks ("Can't check for updates").
// Main thread.

#include "platform/SoftwareUpdate.h"

#include <memory>
#include <optional>
#include <QObject>
#include <QString>
#include <QVariant>

class Updater : public QObject {
    Q_OBJECT
public:
    // Reads the feed address; unless inert and when there is one, creates the update
    // controller, which starts at once.
    explicit Updater(QObject* parent = nullptr);
    ~Updater() override;

    // Present only with a feed address outside inert mode. The "/update" command and the
    // setup fix ask it for a background check.
    platform::SoftwareUpdate::Controller* controller() const { return controller_.get(); }

    // The newer version the last check found; none before any did. Checks that find nothing
    // newer leave it as it was.
    const std::optional<platform::SoftwareUpdate::Update>& foundUpdate() const
    {
        return foundUpdate_;
    }
    // Records a found version and says so with `updateFound` (each time, so a second check
    // that finds the same version shows it again).
    void setFoundUpdate(const platform::SoftwareUpdate::Update& update);

    // The description of the last update cycle's failure; absent after a success, a benign
    // failure, or before any cycle ended.
    const std::optional<QString>& feedError() const { return feedError_; }
    void setFeedError(const std::optional<QString>& error);
    // The build names a usable update feed.
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);

    // The bundle's "TolvenorBeta" when it is a Boolean, else false; read once per process.
    static bool isBeta();
    static bool isBeta(const std::optional<QVariant>& value);
    // The bundle's version and build texts, "?" when missing or not text.
    static QString currentVersion();
    static QString buildNumber();

    // The message a finished cycle leaves in `feedError`: none for success and for the
    // facility's benign codes (no update, installation cancelled or put off).
    static std::optional<QString> message(const std::optional<platform::SoftwareUpdate::Error>& e);

signals:
    void feedErrorChanged();
    // A check found a newer version (`foundUpdate`).
    void updateFound();
    void enabledChanged();

private:
    class FeedDelegate;

    std::unique_ptr<platform::SoftwareUpdate::Controller> controller_;
    std::shared_ptr<FeedDelegate> delegate_;
    std::optional<QString> feedError_;
    std::optional<platform::SoftwareUpdate::Update> foundUpdate_;
    bool enabled_ = false;
};
