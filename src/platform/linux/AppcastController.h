#pragma once
#include "platform/SoftwareUpdate.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QNetworkReply;

namespace platform {

// One updater controller of `LinuxSoftwareUpdate`: fetches the feed its delegate names, on its
// schedule and on request, one cycle at a time. Main thread.
class AppcastController : public QObject, public SoftwareUpdate::Controller {
    Q_OBJECT
public:
    AppcastController(std::shared_ptr<SoftwareUpdate::Delegate> delegate, QString currentBuild);
    ~AppcastController() override;

    void checkForUpdatesInBackground() override;
    bool cycleRunning() const { return !reply_.isNull(); }

    // A feed larger than this is not read.
    static constexpr qint64 maxFeedBytes = 4 << 20;
    static constexpr int timeoutMs = 30'000;
    static constexpr int intervalMs = 24 * 60 * 60 * 1000;

private:
    void finished();
    void end(const std::optional<SoftwareUpdate::Error>& error);

    std::shared_ptr<SoftwareUpdate::Delegate> delegate_;
    QString currentBuild_;
    QNetworkAccessManager network_;
    QTimer schedule_;
    QPointer<QNetworkReply> reply_;
    bool tooLarge_ = false;
};

} // namespace platform
