#include "platform/linux/LinuxLoginItem.h"

#include "platform/AtomicFile.h"
#include "platform/Bundle.h"
#include "platform/Environment.h"
#include "platform/SmallFile.h"

#include <cstdio>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <utility>

namespace platform {
namespace {

QString configHome() {
    Environment& env = Environment::current();
    // The variable counts only when it holds an absolute path.
    if (auto value = env.value(QStringLiteral("XDG_CONFIG_HOME"));
        value && QDir::isAbsolutePath(*value))
        return *value;
    return env.home() + QStringLiteral("/.config");
}

bool hasControlCharacter(const QString& s) {
    for (QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return true;
    return false;
}

// The string escapes of a desktop entry value.
QString escapeString(QString s) {
    return s.replace(u'\\', QStringLiteral("\\\\"));
}

} // namespace

QString LinuxLoginItem::entryPath() {
    return configHome() + QStringLiteral("/autostart/") + Bundle::identifier() +
           QStringLiteral(".desktop");
}

QString LinuxLoginItem::execValue(const QString& program) {
    QString quoted;
    quoted.reserve(program.size() + 2);
    quoted += u'"';
    for (QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        // A lone "%" would be read as a field code.
        if (c == u'%') quoted += u'%';
        quoted += c;
    }
    quoted += u'"';
    return escapeString(quoted);
}

std::optional<QByteArray> LinuxLoginItem::entryText(const QString& program, const QString& name) {
    if (program.isEmpty() || hasControlCharacter(program) || hasControlCharacter(name))
        return std::nullopt;
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=") +
                         escapeString(name) + QStringLiteral("\nExec=") + execValue(program) +
                         QStringLiteral("\nTerminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}

QString LinuxLoginItem::program() const {
    return program_.isEmpty() ? QCoreApplication::applicationFilePath() : program_;
}

bool LinuxLoginItem::enabled() {
    const QString path = entryPath();
    // Read as any file others may have put there: a regular file of a sane size, opened
    // without blocking, so a FIFO, a device or a huge file cannot stall the start or fill the
    // memory.
    SmallFile::Result entry = SmallFile::read(path, maxEntryBytes);
    if (entry.outcome != SmallFile::Outcome::read) {
        if (SmallFile::exists(path) && !std::exchange(refusalSaid_, true)) {
            std::fprintf(stderr, "%s\n",
                         qUtf8Printable(QStringLiteral("the autostart entry %1 is not a regular "
                                                       "file of at most %2 KB; launch at login "
                                                       "counts as off")
                                            .arg(path)
                                            .arg(maxEntryBytes / 1024)));
            std::fflush(stderr);
        }
        return false;
    }
    refusalSaid_ = false;
    // An entry that is hidden or switched off does not start anything.
    for (const QByteArray& raw : entry.bytes.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") return false;
    }
    return true;
}

std::optional<QString> LinuxLoginItem::registerApp() {
    const QString path = entryPath();
    const auto text = entryText(program(), Bundle::displayName());
    if (!text) return QStringLiteral("the program's path cannot be written in an autostart entry");
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) return QStringLiteral("could not create ") + folder;
    // The entry is the program's own: a link at its path is replaced, never written through.
    return AtomicFile::replace(path, *text, AtomicFile::Options::ownFile());
}

std::optional<QString> LinuxLoginItem::unregisterApp() {
    QFile file(entryPath());
    if (!file.exists()) return std::nullopt;
    if (!file.remove()) return file.errorString();
    return std::nullopt;
}

} // namespace platform
