#pragma once
// The application's delegate: turns SIGTERM, SIGINT and SIGHUP into an orderly shutdown, gives
// every hold back, ends the tools still running and saves the settings at quit, and runs what
// the views asked for once the application has launched. It draws nothing itself.

#include <functional>
#include <QObject>
#include <vector>

class AppModel;
class QSocketNotifier;

class AppDelegate : public QObject {
    Q_OBJECT
public:
    // `terminate` asks the application to end (QCoreApplication::quit when empty); ending runs
    // `applicationWillTerminate()` through the application's about-to-quit notice.
    explicit AppDelegate(std::function<void()> terminate = {}, QObject* parent = nullptr);
    // Gives the signals back to what they did before.
    ~AppDelegate() override;

    // The model the entry point published; none until then, and none once it is gone.
    static AppModel* model();
    static void setModel(AppModel* model);

    // Catches SIGTERM, SIGINT and SIGHUP (their default action, ending the process at once, no
    // longer applies) and runs the launch action. Calling it again changes nothing.
    void applicationDidFinishLaunching();
    // Catches SIGTERM, SIGINT and SIGHUP only; the entry point does this before any switch waits,
    // so that an interrupted wait still gives the holds back. Calling it again changes nothing.
    void catchTerminationSignals();
    // The last termination signal caught; 0 before any.
    int lastSignal() const { return lastSignal_; }
    // Gives every hold back, switches the lid-closed mode off, ends the tools still running
    // (later runs start nothing) and writes the settings' waiting changes; safe to run more
    // than once.
    void applicationWillTerminate();

    // The signal watchers made so far, SIGTERM's first.
    const std::vector<QSocketNotifier*>& signalSources() const { return signalSources_; }

    // What the views do once the application has launched (start watching the windows, open
    // the onboarding on the first launch); run by the first `applicationDidFinishLaunching()`.
    void setOnLaunched(std::function<void()> action);

private:
    void watchSignal(int signal);
    // A termination signal arrived: the holds go back at once, then the application ends.
    void shutdown();

    std::function<void()> terminate_;
    std::vector<QSocketNotifier*> signalSources_;
    std::vector<int> caught_;
    bool launched_ = false;
    int lastSignal_ = 0;
    std::function<void()> onLaunched_;
};
