/*
 * Debug probe that answers session D-Bus signals on its interface and logs what the program's
 * windows look like, active only when the debug.panelProbe default is true. An open signal logs
 * the windows, clicks the registered status item and logs them again a second later. A tab signal
 * logs and re-emits its first string argument, then logs the panel windows after three delays. All
 * state lives in one process-wide instance: setStatusItem supplies the item's callbacks, start
 * connects the signals, and write appends timestamped lines to the log file.
 */
#include "ui/PanelProbe.h"

#include "platform/Defaults.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <QApplication>
#include <QDateTime>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QLocale>
#include <QTimer>
#include <QWidget>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

const QString PanelProbe::interface = QStringLiteral("app.tolvenor.probe");
const QString PanelProbe::tabNote = QStringLiteral("app.tolvenor.probe.tab");

namespace {

// Writes all of `bytes`, retrying after interruptions; false on any other failure.
bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        // An interrupted write retries the same range; a return of zero is treated as failure so
        // the loop cannot spin forever.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        // Partial writes advance the offset, so the next call sends only the bytes still
        // unwritten.
        done += n;
    }
    return true;
}

} // namespace

PanelProbe::PanelProbe() = default;
PanelProbe::~PanelProbe() = default;

PanelProbe& PanelProbe::instance() {
    static PanelProbe* probe = new PanelProbe; // lives as long as the process
    return *probe;
}

bool PanelProbe::enabled() {
    PanelProbe& p = instance();
    // The defaults are read on the first call only; a missing key caches false too, until
    // resetForTesting clears the cache.
    if (!p.enabled_)
        p.enabled_ = platform::Defaults::standard()
                         .boolValue(QStringLiteral("debug.panelProbe"))
                         .value_or(false);
    return *p.enabled_;
}

QString PanelProbe::logPath() {
    const PanelProbe& p = instance();
    // A path set through resetForTesting wins; an empty one falls back to the file in the temp
    // folder.
    if (!p.logPath_.isEmpty()) return p.logPath_;
    return QDir::tempPath() + QStringLiteral("/tolvenor-probe.log");
}

void PanelProbe::start() {
    start(QDBusConnection::sessionBus());
}

void PanelProbe::start(const QDBusConnection& bus) {
    if (!enabled()) return;
    PanelProbe& p = instance();
    // Each successful connect adds one, giving zero to two; if both fail, a later start tries
    // again with a fresh bus copy.
    if (p.observers_ > 0) return;
    p.bus_ = std::make_unique<QDBusConnection>(bus);
    // Any sender, any path: a developer's script sends them from wherever it likes.
    if (p.bus_->connect(QString(), QString(), interface, QStringLiteral("open"), &p,
                        SLOT(openRequested(QDBusMessage))))
        ++p.observers_;
    if (p.bus_->connect(QString(), QString(), interface, QStringLiteral("tab"), &p,
                        SLOT(tabRequested(QDBusMessage))))
        ++p.observers_;
}

int PanelProbe::observerCount() {
    return instance().observers_;
}

void PanelProbe::write(const QString& message) {
    if (!enabled()) return;
    const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    // Seconds since the epoch modulo 1000 with milliseconds, e.g. 5123.4567 gives "123.457",
    // enough to order lines within a run.
    const QString stamp = QString::asprintf("%.3f", std::fmod(now, 1000.0));
    const QByteArray line = (stamp + u' ' + message + u'\n').toUtf8();

    // The log lives in a folder every user may write to: another user's link or file in its
    // place must never be written through, so it is opened without following links, without
    // blocking on a pipe, for appending only, and used only when it is a plain file of ours.
    const QByteArray path = QFile::encodeName(logPath());
    // A newly created log gets owner-only read and write permission.
    const int fd = ::open(path.constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0) return;
    struct stat info {};
    // Anything but a regular file owned by the current user is closed without being written to.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::getuid())
        writeAll(fd, line);
    ::close(fd);
}

void PanelProbe::setStatusItem(StatusItem item) {
    instance().statusItem_ = std::move(item);
}

QString PanelProbe::decimal(double value) {
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("nan")
                                 : (value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf"));
    // Shortest text that reads back as the same value, always with a dot: 3 gives "3.0", 0.1 gives
    // "0.1".
    QString text = QLocale::c().toString(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(u'.')) text += QStringLiteral(".0");
    return text;
}

QString PanelProbe::frame(const QRect& rect) {
    // E.g. QRect(10, 20, 300, 400) gives "(10.0, 20.0, 300.0, 400.0)".
    return u'(' + decimal(rect.x()) + QStringLiteral(", ") + decimal(rect.y()) +
           QStringLiteral(", ") + decimal(rect.width()) + QStringLiteral(", ") +
           decimal(rect.height()) + u')';
}

void PanelProbe::resetForTesting(const QString& logPath) {
    PanelProbe& p = instance();
    if (p.bus_) {
        // The disconnects repeat the exact arguments used to connect, otherwise the slots would
        // stay attached to the old bus.
        p.bus_->disconnect(QString(), QString(), interface, QStringLiteral("open"), &p,
                           SLOT(openRequested(QDBusMessage)));
        p.bus_->disconnect(QString(), QString(), interface, QStringLiteral("tab"), &p,
                           SLOT(tabRequested(QDBusMessage)));
        p.bus_.reset();
    }
    p.enabled_.reset();
    p.observers_ = 0;
    p.logPath_ = logPath;
}

std::vector<PanelProbe::Window> PanelProbe::windows() const {
    std::vector<Window> out;
    // The status item always comes first, ahead of the sorted widgets; it counts as visible only
    // when a visibility callback exists and returns true, and without a frame callback its frame
    // is an empty QRect.
    if (statusItem_.owner)
        out.push_back({statusItem_.owner->objectName(),
                       statusItem_.visible && statusItem_.visible(),
                       statusItem_.frame ? statusItem_.frame() : QRect()});
    // Top-level widgets come in no particular order; sorted, the log reads the same each run.
    std::vector<Window> widgets;
    const QWidgetList all = QApplication::topLevelWidgets();
    for (const QWidget* w : all)
        widgets.push_back({w->objectName().isEmpty()
                               ? QString::fromLatin1(w->metaObject()->className())
                               : w->objectName(),
                           w->isVisible(), w->frameGeometry()});
    std::sort(widgets.begin(), widgets.end(), [](const Window& a, const Window& b) {
        return std::make_tuple(a.name, a.frame.top(), a.frame.left()) <
               std::make_tuple(b.name, b.frame.top(), b.frame.left());
    });
    out.insert(out.end(), widgets.begin(), widgets.end());
    return out;
}

QString PanelProbe::visibility(const Window& window) {
    return QStringLiteral("vis=") +
           (window.visible ? QStringLiteral("true") : QStringLiteral("false")) + u' ' +
           frame(window.frame);
}

QStringList PanelProbe::windowDescriptions() const {
    QStringList out;
    for (const Window& w : windows())
        out << w.name + u' ' + visibility(w);
    return out;
}

void PanelProbe::openRequested(const QDBusMessage&) {
    clickStatusItem();
}

void PanelProbe::clickStatusItem() {
    write(QStringLiteral("windows: ") + windowDescriptions().join(QStringLiteral(" | ")));
    const StatusItem& item = statusItem_;
    // Only an owner whose object name contains "StatusBar" and that has a click callback is
    // clicked; otherwise the miss is logged.
    if (!item.owner || !item.owner->objectName().contains(QStringLiteral("StatusBar")) ||
        !item.click) {
        write(QStringLiteral("no status item found"));
        return;
    }
    write(QStringLiteral("clicking ") + QString::fromLatin1(item.owner->metaObject()->className()) +
          QStringLiteral(" action=") + item.action + QStringLiteral(" target=") +
          item.owner->objectName());
    item.click();
    // The second snapshot is taken one second later, once the click has had time to open or close
    // windows.
    QTimer::singleShot(1000, this, [this] {
        write(QStringLiteral("after: ") + windowDescriptions().join(QStringLiteral(" | ")));
    });
}

void PanelProbe::tabRequested(const QDBusMessage& message) {
    const QVariantList args = message.arguments();
    QVariant object;
    // Only a string first argument is passed on; anything else becomes an invalid variant, logged
    // as "?" but still emitted.
    if (!args.isEmpty() && args.constFirst().metaType() == QMetaType::fromType<QString>())
        object = args.constFirst();
    write(QStringLiteral("tab -> ") + (object.isValid() ? object.toString() : QStringLiteral("?")));
    emit tabNoteArrived(object);
    for (double delay : {0.1, 0.5, 1.2})
        QTimer::singleShot(int(std::lround(delay * 1000)), this,
                           [this, delay] { reportPanel(delay); });
}

void PanelProbe::reportPanel(double delay) {
    QStringList panels;
    for (const Window& w : windows())
        if (w.name.contains(QStringLiteral("MenuBarExtra"))) panels << visibility(w);
    write(QStringLiteral("  +") + decimal(delay) + QStringLiteral("s panel ") +
          panels.join(QStringLiteral(", ")));
}
