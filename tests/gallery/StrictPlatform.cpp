/*
 * Supplies a double for each platform service that appends its own name to a shared log and
 * answers with a refusal, a failure or an empty result. StrictPlatform owns all thirteen doubles
 * in one Doubles block, each bound to its public calls list. Its constructor installs every double
 * as the process-wide implementation, and its destructor installs null for each in reverse order.
 * A test can run the app against these doubles and then require calls to be empty, since any
 * request leaves an entry.
 */
#include "StrictPlatform.h"

namespace {

using Log = QStringList;

struct Power : platform::PowerControl {
    Log& log;
    explicit Power(Log& l) : log(l) {}
    // Each override appends to the log and then, through the comma operator, returns its inert
    // value; here that value is a zero hold ID.
    HoldID createSystemHold(const QString&) override { return log << "Power.createSystemHold", 0; }
    HoldID createDisplayHold(const QString&) override {
        return log << "Power.createDisplayHold", 0;
    }
    void releaseHold(HoldID) override { log << "Power.releaseHold"; }
    // Switching lid mode, checking for the lid setup and installing it all report false, so
    // nothing appears installed or switched.
    bool switchLidClosedMode(bool) override { return log << "Power.switchLidClosedMode", false; }
    bool lidSetupInstalled() override { return log << "Power.lidSetupInstalled", false; }
    bool installLidSetup() override { return log << "Power.installLidSetup", false; }
    void removeLidSetup() override { log << "Power.removeLidSetup"; }
    // The lid state is reported as unknown rather than open or closed.
    std::optional<bool> lidClosed() override { return log << "Power.lidClosed", std::nullopt; }
};

struct Commands : platform::CommandRunner {
    Log& log;
    explicit Commands(Log& l) : log(l) {}
    // Only the path is logged, so the log shows which command would have run; no result is
    // returned.
    std::optional<platform::CommandResult> run(const QString& path, const QStringList&,
                                               int) override {
        return log << "Commands.run " + path, std::nullopt;
    }
};

struct Notifications : platform::LocalNotifications {
    Log& log;
    explicit Notifications(Log& l) : log(l) {}
    bool available() override { return log << "Notifications.available", false; }
    void requestAuthorization() override { log << "Notifications.requestAuthorization"; }
    void post(const QString&, const QString&) override { log << "Notifications.post"; }
};

struct Login : platform::LoginItem {
    Log& log;
    explicit Login(Log& l) : log(l) {}
    bool enabled() override { return log << "LoginItem.enabled", false; }
    // Registering and unregistering both return the text refused instead of an empty optional.
    std::optional<QString> registerApp() override {
        return log << "LoginItem.registerApp", QStringLiteral("refused");
    }
    std::optional<QString> unregisterApp() override {
        return log << "LoginItem.unregisterApp", QStringLiteral("refused");
    }
};

struct Cloud : platform::CloudService {
    Log& log;
    explicit Cloud(Log& l) : log(l) {}
    // The cloud reports no entitlement and hands out no container.
    bool entitled() override { return log << "Cloud.entitled", false; }
    std::shared_ptr<platform::CloudContainer> container(const QString&) override {
        return log << "Cloud.container", nullptr;
    }
};

struct Update : platform::SoftwareUpdate {
    Log& log;
    explicit Update(Log& l) : log(l) {}
    // No update controller is built, and the delegate is dropped.
    std::unique_ptr<Controller> makeController(std::shared_ptr<Delegate>) override {
        return log << "Update.makeController", nullptr;
    }
};

struct Model : platform::LanguageModel {
    Log& log;
    explicit Model(Log& l) : log(l) {}
    bool supported() override { return log << "Model.supported", false; }
    // Availability reports otherReason, and respond ignores the cancel flag and returns nothing.
    Availability availability() override {
        return log << "Model.availability", Availability::otherReason;
    }
    std::optional<QJsonObject> respond(const Request&, const std::atomic<bool>&) override {
        return log << "Model.respond", std::nullopt;
    }
};

struct Links : platform::Workspace {
    Log& log;
    explicit Links(Log& l) : log(l) {}
    bool open(const QUrl&) override { return log << "Workspace.open", false; }
};

struct Listing : platform::ProcessListing {
    Log& log;
    explicit Listing(Log& l) : log(l) {}
    std::shared_ptr<const platform::ProcessPass> pass() override {
        return log << "Listing.pass", nullptr;
    }
};

struct Lines : platform::CommandLines {
    Log& log;
    explicit Lines(Log& l) : log(l) {}
    // Both lookups return empty maps, whatever pids are asked for.
    std::map<int32_t, QString> of(const std::vector<int32_t>&) override {
        return log << "CommandLines.of", std::map<int32_t, QString>{};
    }
    std::map<int32_t, QString> known(const std::vector<int32_t>&) override {
        return log << "CommandLines.known", std::map<int32_t, QString>{};
    }
};

struct Sockets : platform::ListeningSockets {
    Log& log;
    explicit Sockets(Log& l) : log(l) {}
    std::vector<platform::Listener> listeners(const std::optional<std::vector<int32_t>>&) override {
        return log << "ListeningSockets.listeners", std::vector<platform::Listener>{};
    }
};

struct Holders : platform::SleepHolders {
    Log& log;
    explicit Holders(Log& l) : log(l) {}
    // Written as two statements because a braced list cannot be an operand of the comma operator.
    std::vector<int32_t> holders() override {
        log << "SleepHolders.holders";
        return {};
    }
};

struct Browsers : platform::BrowserTabSource {
    Log& log;
    explicit Browsers(Log& l) : log(l) {}
    bool isRunning(const QString&) override { return log << "Browsers.isRunning", false; }
    // Every browser query fails with a default Failure.
    Answer run(const QString&) override { return log << "Browsers.run", Failure{}; }
};

} // namespace

// One heap block holds every double, so their addresses stay fixed while installed, and each is
// bound to the same log.
struct StrictPlatform::Doubles {
    explicit Doubles(Log& log)
        : power(log), commands(log), notifications(log), login(log), cloud(log), update(log),
          model(log), links(log), listing(log), lines(log), sockets(log), holders(log),
          browsers(log) {}
    Power power;
    Commands commands;
    Notifications notifications;
    Login login;
    Cloud cloud;
    Update update;
    Model model;
    Links links;
    Listing listing;
    Lines lines;
    Sockets sockets;
    Holders holders;
    Browsers browsers;
};

// The log handed to every double is this object's public calls list, which the tests read after a
// run.
StrictPlatform::StrictPlatform() : doubles_(std::make_unique<Doubles>(calls)) {
    platform::PowerControl::install(&doubles_->power);
    platform::CommandRunner::install(&doubles_->commands);
    platform::LocalNotifications::install(&doubles_->notifications);
    platform::LoginItem::install(&doubles_->login);
    platform::CloudService::install(&doubles_->cloud);
    platform::SoftwareUpdate::install(&doubles_->update);
    platform::LanguageModel::install(&doubles_->model);
    platform::Workspace::install(&doubles_->links);
    platform::ProcessListing::install(&doubles_->listing);
    platform::CommandLines::install(&doubles_->lines);
    platform::ListeningSockets::install(&doubles_->sockets);
    platform::SleepHolders::install(&doubles_->holders);
    platform::BrowserTabSource::install(&doubles_->browsers);
}

// Each service is uninstalled by installing null, in the reverse of the install order, before
// doubles_ is freed along with this object.
StrictPlatform::~StrictPlatform() {
    platform::BrowserTabSource::install(nullptr);
    platform::SleepHolders::install(nullptr);
    platform::ListeningSockets::install(nullptr);
    platform::CommandLines::install(nullptr);
    platform::ProcessListing::install(nullptr);
    platform::Workspace::install(nullptr);
    platform::LanguageModel::install(nullptr);
    platform::SoftwareUpdate::install(nullptr);
    platform::CloudService::install(nullptr);
    platform::LoginItem::install(nullptr);
    platform::LocalNotifications::install(nullptr);
    platform::CommandRunner::install(nullptr);
    platform::PowerControl::install(nullptr);
}
