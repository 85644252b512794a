#include "app/AppDelegate.h"

#include "app/AppModel.h"
#include "awake/AwakeEngine.h"
#include "platform/CommandRunner.h"
#include "platform/Defaults.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <unistd.h>

namespace {

// One self-pipe per signal: the handler may only write a byte, the main thread's notifier
// reads it and does the real work. Made once per process, never closed.
struct SelfPipe {
    int signal;
    volatile sig_atomic_t readEnd = -1;
    volatile sig_atomic_t writeEnd = -1;
    struct sigaction previous {};
};

SelfPipe pipes[] = {{SIGTERM}, {SIGINT}, {SIGHUP}};

SelfPipe* pipeFor(int signal) {
    for (SelfPipe& p : pipes)
        if (p.signal == signal) return &p;
    return nullptr;
}

extern "C" void onTerminationSignal(int signal) {
    const int saved = errno;
    for (const SelfPipe& p : pipes) {
        if (p.signal != signal || p.writeEnd < 0) continue;
        const char byte = 1;
        // A full pipe already holds a wake-up; nothing is lost by dropping this one.
        if (::write(p.writeEnd, &byte, 1) < 0) {
        }
    }
    errno = saved;
}

QPointer<AppModel>& publishedModel() {
    static QPointer<AppModel> model;
    return model;
}

} // namespace

AppDelegate::AppDelegate(std::function<void()> terminate, QObject* parent)
    : QObject(parent), terminate_(std::move(terminate)) {
    if (!terminate_) terminate_ = [] { QCoreApplication::quit(); };
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &AppDelegate::applicationWillTerminate);
}

AppDelegate::~AppDelegate() {
    for (int signal : caught_)
        if (SelfPipe* p = pipeFor(signal)) ::sigaction(signal, &p->previous, nullptr);
}

AppModel* AppDelegate::model() {
    return publishedModel().data();
}

void AppDelegate::setModel(AppModel* model) {
    publishedModel() = model;
}

void AppDelegate::catchTerminationSignals() {
    if (!signalSources_.empty()) return;
    watchSignal(SIGTERM);
    watchSignal(SIGINT);
    // A closed terminal or a logout ends the program the same way, settings saved.
    watchSignal(SIGHUP);
}

void AppDelegate::applicationDidFinishLaunching() {
    if (launched_) return;
    launched_ = true;
    catchTerminationSignals();
    if (onLaunched_) onLaunched_();
}

void AppDelegate::setOnLaunched(std::function<void()> action) {
    onLaunched_ = std::move(action);
}

void AppDelegate::watchSignal(int signal) {
    SelfPipe* p = pipeFor(signal);
    if (!p) return;
    if (p->readEnd < 0) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
        p->readEnd = fds[0];
        p->writeEnd = fds[1];
    }

    auto* source = new QSocketNotifier(p->readEnd, QSocketNotifier::Read, this);
    const int fd = p->readEnd;
    connect(source, &QSocketNotifier::activated, this, [this, fd, signal] {
        char bytes[64];
        while (::read(fd, bytes, sizeof bytes) > 0) {
        }
        lastSignal_ = signal;
        shutdown();
    });
    signalSources_.push_back(source);

    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(signal, &action, &p->previous) == 0) caught_.push_back(signal);
}

void AppDelegate::shutdown() {
    applicationWillTerminate();
    terminate_();
}

void AppDelegate::applicationWillTerminate() {
    if (AppModel* m = model()) m->engine().shutdown();
    // The tools still running would only delay the end (or outlive it, blocked on a pipe), and
    // changes the settings store still holds for its next save are written now.
    platform::CommandRunner::current().endAll();
    platform::Defaults::standard().flush();
}
