/*
 * Wraps the platform's software-update facility for use on the main thread. The constructor
 * records in enabled_ whether a feed address exists. Outside inert mode it also creates the
 * controller around a FeedDelegate, whose callbacks re-post each finished cycle and each found
 * update as queued calls to setFeedError and setFoundUpdate. The destructor cuts those callbacks
 * before anything else.
 */
#include "app/Updater.h"

#include "platform/Links.h"
#include "app/Runtime.h"
#include "platform/Bundle.h"

#include <functional>
#include <QPointer>

// What the update facility calls: where the feed is, and how each cycle ended. The facility
// may call from any thread; the result reaches the updater on the main thread only.
class Updater::FeedDelegate : public platform::SoftwareUpdate::Delegate {
public:
    std::optional<QString> feedURLString() override {
        const auto url = Links::updateFeedURL();
        if (!url) return std::nullopt;
        return url->toString();
    }

    void didFinishUpdateCycle(const std::optional<platform::SoftwareUpdate::Error>& e) override {
        // The error becomes its message here, on the calling thread; with no callback set, the
        // result is dropped.
        if (onResult) onResult(Updater::message(e));
    }

    void didFindValidUpdate(const platform::SoftwareUpdate::Update& update) override {
        if (onFound) onFound(update);
    }

    std::function<void(std::optional<QString>)> onResult;
    std::function<void(platform::SoftwareUpdate::Update)> onFound;
};

namespace {
// Only a value whose type is QString counts, so a numeric version reads as "?".
QString textOrUnknown(const char* key) {
    const auto v = Bundle::value(QString::fromLatin1(key));
    return v && v->typeId() == QMetaType::QString ? v->toString() : QStringLiteral("?");
}
} // namespace

Updater::Updater(QObject* parent) : QObject(parent), delegate_(std::make_shared<FeedDelegate>()) {
    // This is set before the inert check, so enabled reflects the feed even when no controller is
    // made.
    enabled_ = Links::updateFeedURL().has_value();
    if (Runtime::inert.load() || !enabled_) return;
    controller_ = platform::SoftwareUpdate::current().makeController(delegate_);
    // The QPointer lets callbacks arriving from any thread after the updater is gone see that it
    // was destroyed.
    QPointer<Updater> self(this);
    delegate_->onResult = [self](std::optional<QString> message) {
        QObject* target = self.data();
        if (!target) return;
        // The call is queued to the updater's thread, and self is checked again inside because the
        // updater can be destroyed before the call runs.
        QMetaObject::invokeMethod(
            target,
            [self, message] {
                if (self) self->setFeedError(message);
            },
            Qt::QueuedConnection);
    };
    delegate_->onFound = [self](platform::SoftwareUpdate::Update update) {
        QObject* target = self.data();
        if (!target) return;
        QMetaObject::invokeMethod(
            target,
            [self, update] {
                if (self) self->setFoundUpdate(update);
            },
            Qt::QueuedConnection);
    };
}

Updater::~Updater() {
    // A cycle ending from now on has nobody to tell.
    delegate_->onResult = nullptr;
    delegate_->onFound = nullptr;
    controller_.reset();
}

void Updater::setFeedError(const std::optional<QString>& error) {
    if (feedError_ == error) return;
    feedError_ = error;
    emit feedErrorChanged();
}

void Updater::setFoundUpdate(const platform::SoftwareUpdate::Update& update) {
    foundUpdate_ = update;
    emit updateFound();
}

void Updater::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    emit enabledChanged();
}

bool Updater::isBeta(const std::optional<QVariant>& value) {
    return value && value->typeId() == QMetaType::Bool && value->toBool();
}

bool Updater::isBeta() {
    // A function-local static, so the bundle is read on the first call only.
    static const bool beta = isBeta(Bundle::value(QStringLiteral("TolvenorBeta")));
    return beta;
}

QString Updater::currentVersion() {
    return textOrUnknown("CFBundleShortVersionString");
}

QString Updater::buildNumber() {
    return textOrUnknown("CFBundleVersion");
}

std::optional<QString> Updater::message(const std::optional<platform::SoftwareUpdate::Error>& e) {
    using platform::SoftwareUpdate;
    if (!e) return std::nullopt;
    // For example, noUpdateError in the facility's own domain gives none and feedError clears,
    // while the same code from another domain still returns its description.
    if (e->domain == SoftwareUpdate::errorDomain() &&
        (e->code == SoftwareUpdate::noUpdateError ||
         e->code == SoftwareUpdate::installationCanceledError ||
         e->code == SoftwareUpdate::installationAuthorizeLaterError))
        return std::nullopt;
    return e->description;
}
