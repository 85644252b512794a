#pragma once
// The setup problems that keep the app from doing its job (a tripped battery guardrail,
// notifications turned off, iCloud not usable, agents without exact status, no login item,
// lid-closed mode missing or broken, an unreachable update feed), each with its fix, and the
// person's choice to hide some of them. The list is never stored: every call builds it afresh
// from the services' current state. Main thread.

#include "app/SetupIssue.h"
#include "awake/AwakeEngine.h"
#include "jobs/AgentHooks.h"

#include <functional>
#include <optional>
#include <QObject>
#include <QString>
#include <set>
#include <vector>

class CloudSync;
class BatteryMonitor;
class JobRegistry;
class Updater;

namespace platform {
class Defaults;
}

class SetupChecks : public QObject {
    Q_OBJECT
public:
    enum class NotificationStatus { notDetermined, denied, authorized, provisional, ephemeral };
    enum class LoginItemStatus { notRegistered, enabled, requiresApproval, notFound };

    // What the iCloud row reads of the cloud sync service.
    struct Cloud {
        enum class Account {
            undetermined,
            available,
            restricted,
            noAccount,
            temporarilyUnavailable
        };
        bool entitled = true;
        std::optional<Account> accountStatus; // none before the first sync tick
        std::optional<QString> stateError;    // the sync state's error text, when it is one
    };

    // Everything the list is built from, as the model's services report it.
    struct Inputs {
        bool guardrailBlocked = false;
        int threshold = 20;
        bool hasBattery = false;
        AwakeEngine::LidSetup lidSetup = AwakeEngine::LidSetup::ready;
        bool lidOverride = false;
        // None when there is no cloud sync service: no iCloud row, as while sync is disabled.
        std::optional<Cloud> cloud;
        bool exactAgentStatusOffered = false; // some visible job offers exact agent status
        // Some agent can still be set up here: its settings folder is in this home and our
        // hook is not in it. Without one, "Turn On" would do nothing.
        bool agentHooksSettable = false;
        bool launchAtLogin = false;
        bool updaterEnabled = false;
        std::optional<QString> feedError;
    };

    // The targets of the fixes.
    struct Fixes {
        std::function<void(bool)> setLaunchAtLogin;
        std::function<void()> installLidSupport;
        std::function<void()> installAgentHooks;
        Updater* updater = nullptr;
    };

    // Loads "setup.dismissed" from `defaults` (where dismissals are also saved).
    explicit SetupChecks(platform::Defaults& defaults, QObject* parent = nullptr);
    // The same over the app's standard defaults store.
    explicit SetupChecks(QObject* parent = nullptr);
    ~SetupChecks() override;

    // Absent until first read, and for good when the app may not ask.
    std::optional<NotificationStatus> notifications() const { return notifications_; }
    LoginItemStatus loginItem() const { return loginItem_; }
    const std::set<SetupIssue::Kind>& dismissed() const { return dismissed_; }

    // Reads the services' state into inputs.
    static Inputs inputs(const AwakeEngine& engine, const BatteryMonitor& battery,
                         const JobRegistry& jobs, const Updater& updater, bool launchAtLogin,
                         const std::optional<Cloud>& cloud, const AgentHooks::Status& hooks);

    // What the checks read and fix: the services, and the model's own login-item mirror and
    // agent hooks. The application model is one.
    class Host {
    public:
        virtual AwakeEngine& engine() const = 0;
        virtual BatteryMonitor& battery() const = 0;
        virtual JobRegistry& jobs() const = 0;
        virtual Updater& updater() const = 0;
        virtual CloudSync* cloud() const = 0;
        virtual bool launchAtLogin() const = 0;
        virtual void setLaunchAtLogin(bool on) = 0;
        virtual const AgentHooks::Status& hooks() const = 0;
        virtual void installAgentHooks() = 0;

    protected:
        ~Host() = default;
    };

    // The same from the host's services.
    static Inputs inputs(const Host& model);
    // What the iCloud row reads of the cloud link; none without one.
    static std::optional<Cloud> cloudOf(const CloudSync* link);
    // The fix targets of the model.
    static Fixes fixes(Host& model);

    // The current issues in their fixed order; unless `all`, dismissible issues of a
    // dismissed kind are left out.
    std::vector<SetupIssue> issues(const Inputs& inputs, bool all) const;
    std::vector<SetupIssue> issues(const Host& model, bool all) const;

    // Runs the fix. An address that cannot be opened leaves things as they are: the issue
    // stays listed.
    void perform(const SetupIssue::Action& action, const Fixes& fixes,
                 const std::function<void()>& openSettings);
    void perform(const SetupIssue::Action& action, Host& model,
                 const std::function<void()>& openSettings);

    // Hides issues of this kind from now on, across restarts.
    void dismiss(SetupIssue::Kind kind);

    // Re-reads the login item. Does nothing in an inert process.
    void refresh();

    // What the notifier last learnt of the notification service (none: not yet known). One
    // that answers means notifications are allowed; none answering turns them off. Ignored
    // when the app has no bundle identifier (it may not ask).
    void setNotificationService(std::optional<bool> answers);

    // The state gallery only: sets both statuses and forgets dismissals in memory.
    void fixture(std::optional<NotificationStatus> notifications, LoginItemStatus loginItem);

    // The texts of an issue of this kind (its symbol, title and detail) with the given values
    // for the details that carry one.
    static SetupIssue make(SetupIssue::Kind kind, int threshold = 0, const QString& syncError = {});

    static constexpr const char* dismissedKey = "setup.dismissed";

signals:
    void notificationsChanged();
    void loginItemChanged();
    void dismissedChanged();

private:
    void setNotifications(std::optional<NotificationStatus> status);
    void setLoginItem(LoginItemStatus status);
    std::optional<SetupIssue> iCloudIssue(const Cloud& cloud) const;
    LoginItemStatus readLoginItem() const;

    std::optional<NotificationStatus> notifications_;
    LoginItemStatus loginItem_ = LoginItemStatus::notRegistered;
    std::set<SetupIssue::Kind> dismissed_;
    platform::Defaults& defaults_;
};
