#pragma once
// The link to the user's private cloud database and, through it, to the phone. Every 15
// seconds a tick writes this machine's status record ("mac-status-<id>") and runs the phone
// channels; every 4 seconds a poll reads the phone's command record. When the short glance of
// the status changes, the tick also writes the fleet signal ("fleet-changed").
//
// Main thread only. Every request to the database is asynchronous; ticks, polls and pushes may
// overlap, so every test-and-update of the state below happens without a wait in between.

#include "cloud/WidgetPusher.h"
#include "platform/CloudContainer.h"
#include "platform/CloudError.h"
#include "record/FileChangeInfo.h"
#include "record/MachineStatus.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <set>

class QTimer;

namespace platform {
class Defaults;
class CloudDatabase;
} // namespace platform

class CloudSync : public QObject {
    Q_OBJECT
public:
    // The link's state.
    struct State {
        enum class Kind { disabled, error, syncing };
        Kind kind = Kind::disabled;
        QString text; // why, for disabled and error

        static State disabled(QString why) { return {Kind::disabled, std::move(why)}; }
        static State error(QString why) { return {Kind::error, std::move(why)}; }
        static State syncing() { return {Kind::syncing, {}}; }
        bool isSyncing() const { return kind == Kind::syncing; }
        // "disabled: <why>", "error: <why>" or "syncing".
        QString label() const;

        bool operator==(const State&) const = default;
    };

    // Whether an iPhone is linked: unknown until the first refresh has finished.
    enum class PhoneLink { unknown, notSeen, connected };

    using AccountStatus = platform::CloudAccountStatus;
    using StatusProvider = std::function<std::optional<MachineStatus>()>;
    using CommandHandler = std::function<bool(const QString& action)>;
    // Extra top-level keys of the status JSON.
    using ExtrasProvider = std::function<QJsonObject()>;
    using Clock = std::function<QDateTime()>;
    using IconSource =
        std::function<std::optional<QByteArray>(const QString& bundleID, int pixels)>;
    using Done = std::function<void()>;

    // Stores the two functions; reads nothing and starts nothing.
    CloudSync(StatusProvider statusProvider, CommandHandler commandHandler,
              QObject* parent = nullptr);
    ~CloudSync() override;

    // The current time (the system clock unless a test sets another).
    void setClock(Clock clock) { clock_ = std::move(clock); }
    // PNG bytes of an app's icon (app identity's icons unless a test sets another).
    void setIconSource(IconSource source) { iconSource_ = std::move(source); }

    const State& state() const { return state_; }
    void setState(const State& state); // the link itself, and the state gallery
    // End of the last tick that ran every step.
    const std::optional<QDateTime>& lastPush() const { return lastPush_; }
    const std::optional<AccountStatus>& accountStatus() const { return accountStatus_; }
    void setAccountStatus(const std::optional<AccountStatus>& status);
    // False once `start()` finds the build without the cloud entitlement.
    bool entitled() const { return entitled_; }
    void setEntitled(bool entitled);
    PhoneLink phone() const { return phone_; }
    void setPhone(PhoneLink phone);
    const ExtrasProvider& extrasProvider() const { return extrasProvider_; }
    // Notifies on every assignment.
    void setExtrasProvider(ExtrasProvider provider);
    // The app's container, opened by `start()`.
    const std::shared_ptr<platform::CloudContainer>& container() const { return container_; }

    // Refreshes the phone's widgets after a fleet signal and keeps the relay's health fresh on
    // every tick; made with the link, for its whole life.
    WidgetPusher& widgetPusher() const { return *widgetPusher_; }

    // When the last phone command carried out was given (the start time at first).
    const QDateTime& lastCommandTS() const { return lastCommandTS_; }
    // The phone's alert switches by event kind, as last read.
    const std::map<QString, bool>& alertPrefs() const { return alertPrefs_; }

    // Sets the command time stamp; unless the program runs inert, checks the entitlement,
    // opens the container, starts the 15-second tick and the 4-second command poll, and ticks
    // once at once.
    void start();

    // The timers' work, one run each; `done` is called when it has ended (also when it did
    // nothing). Public so that a test can drive them one by one.
    void tick(Done done = {});
    void pollCommand(Done done = {});

    // Writes the status record now and signals a glance change with urgency (a power-source
    // change). Only while syncing; failures are dropped.
    void pushNow(Done done = {});
    // Writes the status record now, nothing else (live mode, after a phone command).
    void pushLive(Done done = {});
    // An event record for the phone, unless its kind is switched off there ("test" always
    // goes). Returns at once; only while syncing; a failed save is dropped.
    void publishEvent(const QString& title, const QString& body, const QString& kind);
    // Replaces this machine's changes record with a checkout's changed files.
    void publishChanges(const QString& key, const std::vector<FileChangeInfo>& changes,
                        Done done = {});
    // Re-reads whether an iPhone is linked, whenever it was last read. Only while syncing.
    void checkPhoneNow(Done done = {});

    // The status record's JSON: the snapshot's object ("{}" without one, or when it cannot be
    // encoded) with the extras' keys set on it (an extras key replaces the snapshot's).
    static QByteArray statusJSON(const std::optional<MachineStatus>& snapshot,
                                 const QJsonObject& extras);
    // "<holding>;<load>;<memoryCritical>;<battery tenth>|<onAC>", the part of a snapshot whose
    // change is worth refreshing the phone's widgets for.
    static QString glanceKey(const MachineStatus& snapshot);
    // Whether an iPhone is linked: any widget token, or a phone-registry entry
    // ("<x>|<seconds since 1970>|<platform>") younger than 30 days.
    static bool phoneConnected(const QStringList& registry, const QStringList& widgetTokens,
                               const QDateTime& now);
    // The phone-link rule on fixed cases; prints one "pairing: " line per case.
    static bool selfTest();

    // How often a registration that meets another machine's newer registry tries again.
    static constexpr int registrationAttempts = 4;

signals:
    void stateChanged();
    void lastPushChanged();
    void accountStatusChanged();
    void entitledChanged();
    void phoneChanged();
    void extrasProviderChanged();
    void containerChanged();

private:
    using Failed = std::function<void(const std::optional<platform::CloudError>&)>;
    struct TickRun;

    QDateTime now() const;
    void setLastPush(const QDateTime& at);
    // Wraps a database answer so that it is dropped once this object is gone.
    template <typename F> auto guard(F f);

    void tickSteps(const std::shared_ptr<TickRun>& run);
    void applyPendingCommand(platform::CloudDatabase* db, Done done);
    void pushStatus(platform::CloudDatabase* db, const std::optional<MachineStatus>& snapshot,
                    Failed done);
    void publishIcons(platform::CloudDatabase* db, const std::optional<MachineStatus>& snapshot,
                      Done done);
    void signalIfChanged(platform::CloudDatabase* db, const std::optional<MachineStatus>& snapshot,
                         bool urgent, Done done);
    void refreshAlertPrefs(platform::CloudDatabase* db, Done done);
    void refreshPhoneLink(platform::CloudDatabase* db, bool force, Done done);
    void registerMachine(platform::CloudDatabase* db, Failed done);
    void registerAttempt(platform::CloudDatabase* db, int attempt,
                         std::optional<platform::CloudRecord> known, Failed done);
    bool linked() const { return container_ && state_.isSyncing(); }

    State state_;
    std::optional<QDateTime> lastPush_;
    std::optional<AccountStatus> accountStatus_;
    bool entitled_ = true;
    PhoneLink phone_ = PhoneLink::unknown;
    QDateTime phoneCheckedAt_;
    StatusProvider statusProvider_;
    ExtrasProvider extrasProvider_;
    CommandHandler commandHandler_;
    QTimer* timer_ = nullptr;
    QTimer* commandTimer_ = nullptr;
    QDateTime lastCommandTS_;
    std::shared_ptr<platform::CloudContainer> container_;
    bool registered_ = false;
    std::set<QString> publishedIcons_;
    // The container's database resets when `registered_` and `publishedIcons_` were last
    // true of its database.
    quint64 databaseResets_ = 0;
    // Written into the database before a reset and not yet again since: the relay key, and the
    // last changes record saved (kept as saved, its time included).
    bool relayKeyLost_ = false;
    bool changesLost_ = false;
    std::optional<platform::CloudRecord> lastChanges_;
    WidgetPusher* widgetPusher_ = new WidgetPusher(this);
    std::optional<QString> signaledKey_;
    QDateTime signaledAt_;
    std::map<QString, bool> alertPrefs_;
    Clock clock_;
    IconSource iconSource_;
};
