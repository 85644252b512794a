#include "jobs/HookSpool.h"

#include "jobs/SettingsFile.h"
#include "platform/OffMainThread.h"
#include "platform/ShownText.h"
#include "platform/SmallFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QObject>
#include <QSet>
#include <QThreadPool>
#include <string_view>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

struct HookSpool::Rules {
    QString folder;
    QByteArray parent; // the folder's parent and its own name, as the system spells them
    QByteArray leaf;
    std::map<QString, std::vector<Identifier>> identifiers;
    // The members an agent's events keep; an agent not listed keeps them all.
    std::map<QString, QSet<QString>> keys;
};

struct HookSpool::Shared {
    std::atomic<bool> warnedForeign{false};
    std::atomic<bool> stopping{false};
    // Reading ahead only. `wake` is written by a tick (and when the spool goes); the rest is
    // the reading thread's own.
    int wake = -1;
    int notify = -1;
    int watch = -1; // the spool folder
    // While there is no spool folder: the nearest folder above it that there is, and the name
    // in it that leads down to the spool.
    int above = -1;
    QByteArray awaited;

    ~Shared() {
        if (wake >= 0) ::close(wake);
        if (notify >= 0) ::close(notify);
    }
    void kick() const {
        if (wake < 0) return;
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake, &one, sizeof one);
    }

    // Watches the folder as it stands at its path now (no link followed), for events landing
    // in it and for its going away. While there is no folder there, the nearest folder above
    // it is watched instead, for the next one down being made: the helper makes every missing
    // folder on the way before it writes the first event, which is then read at once, not a
    // tick later. True when the spool's watch is new: what landed before it went unreported.
    bool follow(const Rules& rules) {
        if (notify < 0) return false;
        const QByteArray path = rules.parent + '/' + rules.leaf;
        const int now = ::inotify_add_watch(notify, path.constData(),
                                            IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE_SELF |
                                                IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW);
        const bool fresh = now >= 0 && now != watch;
        if (watch >= 0 && now != watch) ::inotify_rm_watch(notify, watch);
        watch = now;
        followAbove(now >= 0 ? QByteArray() : path);
        return fresh;
    }

    // Watches the nearest folder above `missing` that there is; none for an empty path.
    void followAbove(const QByteArray& missing) {
        int now = -1;
        QByteArray name;
        QByteArray folder = missing;
        while (!folder.isEmpty() && folder != "/") {
            const qsizetype slash = folder.lastIndexOf('/');
            if (slash < 0) break;
            name = folder.mid(slash + 1);
            folder = slash == 0 ? QByteArray("/") : folder.left(slash);
            if (name.isEmpty()) continue; // a doubled slash
            now = ::inotify_add_watch(notify, folder.constData(),
                                      IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                                          IN_ONLYDIR);
            if (now >= 0 || (errno != ENOENT && errno != ENOTDIR)) break;
        }
        if (above >= 0 && now != above) ::inotify_rm_watch(notify, above);
        above = now;
        awaited = now >= 0 ? name : QByteArray();
    }

    // Whether what the watches reported since the last look calls for a drain: a file whose
    // name is not hidden was written or moved into the spool (the helper's temporary files are
    // hidden), a folder on the way to it was made, or a watched folder went away.
    bool landed() {
        alignas(inotify_event) char buffer[16384];
        bool any = false;
        for (;;) {
            const ssize_t n = ::read(notify, buffer, sizeof buffer);
            if (n <= 0) break;
            for (const char* p = buffer; p < buffer + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                p += sizeof(inotify_event) + e->len;
                const bool gone = e->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF);
                if (e->mask & IN_Q_OVERFLOW) {
                    any = true;
                } else if (e->wd == watch) {
                    if (gone || (e->len > 0 && e->name[0] != '.')) any = true;
                    if (e->mask & IN_IGNORED) watch = -1;
                } else if (e->wd == above) {
                    if (gone || (e->len > 0 && awaited == static_cast<const char*>(e->name)))
                        any = true;
                    if (e->mask & IN_IGNORED) above = -1;
                }
                // Anything else is of a watch let go of already.
            }
        }
        return any;
    }

    // Blocks until an event lands in the folder, a tick asks, or the spool goes; at once when
    // the spool's watch is new, so that the drain after it finds what landed before.
    void waitForChange(const Rules& rules) {
        if (follow(rules)) return;
        for (;;) {
            const bool watching = watch >= 0 || above >= 0;
            pollfd fds[2] = {{wake, POLLIN, 0}, {watching ? notify : -1, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[0].revents) {
                uint64_t count = 0;
                [[maybe_unused]] const auto n = ::read(wake, &count, sizeof count);
                return;
            }
            if ((fds[1].revents & POLLIN) && landed()) return;
            if (fds[1].revents & (POLLERR | POLLHUP | POLLNVAL)) return;
        }
    }
};

namespace {

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Opens the folder `leaf` in `parent` without following a link at that name. A link there is
// removed and a private folder made in its place (so is a missing one, with `create`); what
// the link named is never touched. -1 with errno set when there is no folder to open.
int openOwnFolder(int parent, const QByteArray& leaf, bool create, const QString& shown) {
    const int fd = ::openat(parent, leaf.constData(), folderFlags);
    if (fd >= 0) return fd;
    const int error = errno;
    bool make = error == ENOENT && create;
    struct stat st {};
    if ((error == ELOOP || error == ENOTDIR) &&
        ::fstatat(parent, leaf.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
        if (::unlinkat(parent, leaf.constData(), 0) != 0) return -1;
        qWarning().noquote() << "hook spool: replaced the link at" << shown
                             << "with a private folder";
        make = true;
    }
    if (!make) {
        errno = error;
        return -1;
    }
    if (::mkdirat(parent, leaf.constData(), 0700) != 0 && errno != EEXIST) return -1;
    return ::openat(parent, leaf.constData(), folderFlags);
}

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

bool allDigits(std::string_view text) {
    return !text.empty() && text.size() <= 18 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// When the helper that wrote a temporary file started, from its name: "." agent "-" pid "-"
// Unix seconds ".tmp". None for any other name.
std::optional<qint64> temporaryStart(std::string_view name) {
    if (name.size() < 6 || name.front() != '.' || !endsWith(name, ".tmp")) return std::nullopt;
    name = name.substr(1, name.size() - 5);
    const size_t secondsAt = name.rfind('-');
    if (secondsAt == std::string_view::npos) return std::nullopt;
    const std::string_view seconds = name.substr(secondsAt + 1);
    const std::string_view rest = name.substr(0, secondsAt);
    const size_t pidAt = rest.rfind('-');
    if (pidAt == std::string_view::npos || pidAt == 0 || !allDigits(rest.substr(pidAt + 1)) ||
        !allDigits(seconds))
        return std::nullopt;
    return std::stoll(std::string(seconds));
}

qint64 valueCost(const QJsonValue& value) {
    if (value.isString()) return 2 * value.toString().size();
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact).size();
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact).size();
    return 8;
}

QDateTime fromTimespec(const timespec& t) {
    return QDateTime::fromMSecsSinceEpoch(qint64(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000, Qt::UTC);
}

} // namespace

HookSpool::HookSpool(QString folder)
    : folder_(std::move(folder)), shared_(std::make_shared<Shared>()) {
    auto rules = std::make_shared<Rules>();
    rules->folder = folder_;
    const QFileInfo info(QDir::cleanPath(QFileInfo(folder_).absoluteFilePath()));
    rules->parent = QFile::encodeName(info.path());
    rules->leaf = QFile::encodeName(info.fileName());
    rules_ = std::move(rules);
}

HookSpool::~HookSpool() {
    if (!pool_) return;
    // A drain under way ends within its budget; one waiting for events wakes at once.
    shared_->stopping = true;
    shared_->kick();
    pool_->waitForDone();
}

void HookSpool::want(const QString& agent, std::vector<Identifier> identifiers, QStringList keys) {
    wanted_.insert(agent);
    if (identifiers.empty() && keys.isEmpty()) return;
    auto rules = std::make_shared<Rules>(*rules_);
    QSet<QString>& kept = rules->keys[agent];
    for (const QString& key : keys)
        kept.insert(key);
    for (const Identifier& identifier : identifiers)
        kept.insert(identifier.key);
    if (!identifiers.empty()) rules->identifiers[agent] = std::move(identifiers);
    rules_ = std::move(rules);
}

QString HookSpool::freeText(const QString& raw) {
    // Cleaned before it is cut, so that the bound counts what can be seen.
    const QString text = ShownText::clean(raw);
    if (text.size() <= maxFreeTextLength) return text;
    qsizetype keep = maxFreeTextLength;
    if (text.at(keep - 1).isHighSurrogate()) --keep; // never half a character
    return text.left(keep) + QChar(0x2026);
}

std::vector<HookSpool::Event> HookSpool::pending() const {
    std::vector<Event> out;
    out.reserve(pending_.size());
    for (const Held& held : pending_)
        out.push_back(held.event);
    return out;
}

qint64 HookSpool::room() const {
    return maxHeldBytes - heldCost_;
}

void HookSpool::hold(std::vector<Held> events, std::vector<Held>& into) {
    for (Held& held : events) {
        heldCost_ += held.cost;
        into.push_back(std::move(held));
    }
}

std::vector<HookSpool::Event> HookSpool::take(const QString& agent, const QDateTime& now) {
    wanted_.insert(agent);
    if (!drainedAt_ || *drainedAt_ != now) {
        // What was left over from the last tick belongs to no detector: an agent the program
        // does not follow, or a name without a "-". Holding it would grow without end.
        std::erase_if(pending_, [&](const Held& held) {
            if (wanted_.count(held.event.agent)) return false;
            heldCost_ -= held.cost;
            return true;
        });
        if (readsAhead()) {
            // Read and counted already; this tick hands it over.
            for (Held& held : ready_)
                pending_.push_back(std::move(held));
            ready_.clear();
            if (reading_)
                shared_->kick();
            else
                startReading(false);
        } else {
            hold(drain(*rules_, room(), *shared_).events, pending_);
        }
        drainedAt_ = now;
    }
    std::vector<Event> taken;
    std::vector<Held> kept;
    for (Held& held : pending_) {
        if (held.event.agent == agent) {
            heldCost_ -= held.cost;
            taken.push_back(std::move(held.event));
        } else {
            kept.push_back(std::move(held));
        }
    }
    pending_ = std::move(kept);
    return taken;
}

void HookSpool::readAhead() {
    if (pool_) return;
    shared_->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Without a way to wake the reader, the ticks drain the folder themselves.
    if (shared_->wake < 0) return;
    // Without a watch, events wait for the tick's wake-up: one tick later.
    shared_->notify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    pool_ = std::make_unique<QThreadPool>();
    pool_->setMaxThreadCount(1);
    anchor_ = std::make_unique<QObject>();
    startReading(false);
}

void HookSpool::startReading(bool wait) {
    const qint64 left = room();
    // Full: the next tick takes events and starts the next drain.
    if (left <= 0) return;
    reading_ = true;
    OffMainThread::run(
        anchor_.get(), *pool_, OffMainThread::utility,
        [rules = rules_, shared = shared_, left, wait] {
            // Watched before the drain, so that nothing lands unseen between the two.
            if (wait)
                shared->waitForChange(*rules);
            else
                shared->follow(*rules);
            if (shared->stopping) return Drained{};
            return drain(*rules, left, *shared);
        },
        [this](QObject*, Drained drained) { finishReading(std::move(drained)); });
}

void HookSpool::finishReading(Drained drained) {
    reading_ = false;
    hold(std::move(drained.events), ready_);
    if (shared_->stopping) return;
    // More files than one drain reads go on at once; otherwise the next waits for an event.
    startReading(!drained.more && !drained.full);
}

std::optional<QString> HookSpool::invalid(const Rules& rules, const Event& event) {
    const auto known = rules.identifiers.find(event.agent);
    if (known == rules.identifiers.end()) return std::nullopt;
    for (const Identifier& identifier : known->second) {
        const QJsonValue value = event.payload.value(identifier.key);
        if (value.isString() && value.toString().size() > identifier.maxLength)
            return QStringLiteral("(\"%1\" longer than %2 characters)")
                .arg(identifier.key)
                .arg(identifier.maxLength);
    }
    return std::nullopt;
}

std::optional<QString> HookSpool::makeFolder(const QString& folder) {
    const QFileInfo info(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    if (auto e = SettingsFile::makeFolder(info.path())) return e;
    const int parent =
        ::open(QFile::encodeName(info.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return QStringLiteral("cannot open the folder ") + info.path() + QStringLiteral(": ") +
               qt_error_string(errno);
    const int fd = openOwnFolder(parent, QFile::encodeName(info.fileName()), true, folder);
    const int error = errno;
    ::close(parent);
    if (fd < 0)
        return QStringLiteral("cannot create the folder ") + folder + QStringLiteral(": ") +
               qt_error_string(error);
    ::close(fd);
    return SettingsFile::protectFolder(info.filePath(), mode_t(0700));
}

HookSpool::Drained HookSpool::drain(const Rules& rules, qint64 room, Shared& shared) {
    Drained out;
    if (room <= 0) {
        out.full = true;
        return out;
    }
    const int parent = ::open(rules.parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) return out; // no folder yet: the normal state before the first hook runs
    const int folder = openOwnFolder(parent, rules.leaf, false, rules.folder);
    ::close(parent);
    if (folder < 0) return out;
    struct stat own {};
    if (::fstat(folder, &own) != 0 || own.st_uid != ::geteuid()) {
        if (!shared.warnedForeign.exchange(true))
            qWarning().noquote() << "hook spool: left" << rules.folder
                                 << "alone (it is not this user's folder)";
        ::close(folder);
        return out;
    }
    shared.warnedForeign = false;

    struct Found {
        QByteArray name;
        timespec modified;
        qint64 size;
        bool regular;
    };
    std::vector<Found> found;
    const qint64 now = qint64(::time(nullptr));
    const int listing = ::dup(folder);
    DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!dir) {
        if (listing >= 0) ::close(listing);
        ::close(folder);
        return out;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        // Hidden names cost no more than their entry, but for helper temporary files whose
        // name says they were started long ago: those a killed helper left are deleted.
        if (name.front() == '.') {
            const auto started = temporaryStart(name);
            struct stat st {};
            if (started && *started + staleTemporarySeconds < now &&
                ::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                !S_ISDIR(st.st_mode) && qint64(st.st_mtim.tv_sec) + staleTemporarySeconds < now)
                ::unlinkat(folder, entry->d_name, 0);
            continue;
        }
        if (!endsWith(name, ".json") || entry->d_type == DT_DIR) continue;
        struct stat st {};
        if (::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode))
            continue;
        found.push_back(
            Found{QByteArray(entry->d_name), st.st_mtim, qint64(st.st_size), S_ISREG(st.st_mode)});
    }
    ::closedir(dir);

    // Oldest first, as the events come out: what one drain leaves is newer than all it took.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        if (a.modified.tv_sec != b.modified.tv_sec) return a.modified.tv_sec < b.modified.tv_sec;
        if (a.modified.tv_nsec != b.modified.tv_nsec)
            return a.modified.tv_nsec < b.modified.tv_nsec;
        return a.name < b.name;
    });

    qint64 spent = 0;
    qint64 held = 0;
    for (const Found& entry : found) {
        const qint64 cost =
            std::max(entry.regular && entry.size <= maxEventBytes ? entry.size : 0, minFileCost);
        if (spent > 0 && spent + cost > maxDrainBytes) {
            out.more = true;
            break;
        }
        if (held >= room) {
            out.full = true;
            break;
        }
        spent += cost;
        const char* name = entry.name.constData();
        const QString shownName = QFile::decodeName(entry.name);
        const auto drop = [&](const char* why) {
            if (why) qWarning().noquote() << "hook spool: dropped" << shownName << why;
            ::unlinkat(folder, name, 0);
        };
        const char* refused = "(not a regular file of at most 1 MiB)";

        // Never through a link, never blocking on a pipe, never more than the cap in memory:
        // anything else under an event's name is removed unread (a link itself, not what it
        // names).
        if (!entry.regular || entry.size > maxEventBytes) {
            drop(refused);
            continue;
        }
        const int file =
            ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (file < 0) {
            if (errno != ENOENT) drop(errno == ELOOP ? refused : nullptr);
            continue;
        }
        struct stat st {};
        bool tooBig = false;
        std::optional<QByteArray> bytes;
        if (::fstat(file, &st) == 0 && S_ISREG(st.st_mode))
            bytes = SmallFile::readOpen(file, maxEventBytes, &tooBig);
        else
            tooBig = true;
        ::close(file);
        if (!bytes) {
            drop(tooBig ? refused : nullptr);
            continue;
        }
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &error);
        const QStringList pieces = shownName.split(u'-', Qt::SkipEmptyParts);
        drop(nullptr); // read: every event file goes, whatever it held
        if (error.error != QJsonParseError::NoError || !doc.isObject() || pieces.isEmpty())
            continue;

        Held kept{Event{pieces.first(), fromTimespec(entry.modified), {}}, minEventCost};
        const QJsonObject payload = doc.object();
        const auto keys = rules.keys.find(kept.event.agent);
        if (keys == rules.keys.end()) {
            kept.event.payload = payload;
            kept.cost += bytes->size();
        } else {
            // Only what the detector reads is kept: a 1 MiB tool output costs nothing held.
            for (const QString& key : keys->second) {
                const auto member = payload.constFind(key);
                if (member == payload.constEnd()) continue;
                kept.event.payload.insert(key, *member);
                kept.cost += 2 * key.size() + valueCost(*member);
            }
        }
        if (const auto why = invalid(rules, kept.event)) {
            qWarning().noquote() << "hook spool: dropped" << shownName << *why;
            continue;
        }
        held += kept.cost;
        out.events.push_back(std::move(kept));
    }
    ::close(folder);
    return out;
}
