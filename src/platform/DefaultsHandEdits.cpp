#include "platform/DefaultsHandEdits.h"

#include "platform/AtomicFile.h"
#include "platform/DefaultsCodec.h"

#include <algorithm>
#include <cerrno>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform::settingsfile {

bool readAll(int fd, char* buffer, size_t size, ssize_t* got) {
    for (;;) {
        *got = ::read(fd, buffer, size);
        if (*got < 0 && errno == EINTR) continue;
        return *got >= 0;
    }
}

bool eachChunk(int fd, const std::function<bool(const char* data, qsizetype size)>& take) {
    std::vector<char> buffer(65536);
    for (;;) {
        ssize_t got = 0;
        if (!readAll(fd, buffer.data(), buffer.size(), &got)) return false;
        if (got == 0 || !take(buffer.data(), qsizetype(got))) return true;
    }
}

Identity identityOf(const struct stat& st) {
    return {st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

std::optional<Identity> identityAt(const QString& path, bool* other) {
    struct stat st {};
    *other = false;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    if (!S_ISREG(st.st_mode)) {
        *other = true;
        return std::nullopt;
    }
    return identityOf(st);
}

Read readIdentified(const QString& path, qint64 maxBytes) {
    Read r;
    for (int attempt = 0; attempt < 3; ++attempt) {
        r = Read();
        struct stat before {};
        const int fd = SmallFile::openRegular(path, &before);
        if (fd < 0) return r;
        r.identity = identityOf(before);
        if (before.st_size > maxBytes) {
            ::close(fd);
            r.outcome = SmallFile::Outcome::refused;
            return r;
        }
        bool ok = eachChunk(fd, [&](const char* data, qsizetype size) {
            r.bytes.append(data, size);
            return r.bytes.size() <= maxBytes;
        });
        struct stat after {};
        ok = ok && ::fstat(fd, &after) == 0;
        ::close(fd);
        if (!ok) return Read();
        if (r.bytes.size() > maxBytes) {
            r.bytes.clear();
            r.outcome = SmallFile::Outcome::refused;
            return r;
        }
        r.outcome = SmallFile::Outcome::read;
        if (identityOf(after) == *r.identity) return r;
        r.identity = identityOf(after);
    }
    return r;
}

bool changeStands(const QJsonValue& base, const QJsonValue& now, bool whole) {
    return now == base || (!whole && now.isUndefined());
}

} // namespace platform::settingsfile

namespace platform {

// Whether the file looks like one being written right now: another file than the one last
// read, and empty, gone or unparseable. Editors that truncate and then write, or that write a
// new file in place of the old, pass through these states for a moment.
bool JsonFileDefaults::unsettled(const Examined& e) const {
    if (last_ && e.sameFile(*last_)) return false;
    const bool gone = !e.exists && last_ && last_->exists;
    return e.blank || gone || !e.damage.isEmpty();
}

bool JsonFileDefaults::pause(Deadline until) {
    std::unique_lock lock(mutex_);
    const bool onWriter = std::this_thread::get_id() == writer_.get_id();
    const auto hurried = [&] { return stopping_ || (onWriter && flushesWaiting_ > 0); };
    const Deadline end = std::min(until, std::chrono::steady_clock::now() +
                                             std::chrono::milliseconds(waits_.pollMs));
    return !hurry_.wait_until(lock, end, hurried);
}

// Whether the file is one a person emptied and may be writing still: it held keys when last
// read or written and now reads empty, or it has read empty since and does not parse yet. An
// editor paused between truncating and writing, or `cat >` typed by hand, writes its bytes
// through a descriptor it opened before: a save renamed over the file then would leave them
// in a file no longer there, so such a file is never saved over, however long it stays so.
// Deleting the file or writing `{}` is how a person starts the settings over.
bool JsonFileDefaults::emptiedByAPerson(const Examined& e) const {
    if (!last_ || !e.exists || e.target != last_->target) return false;
    if (last_->emptied) return e.blank || !e.damage.isEmpty();
    return e.blank && !last_->root.isEmpty();
}

QString JsonFileDefaults::unsavedPath() const {
    return path_ + QStringLiteral(".unsaved");
}

namespace {

// "<file>.unsaved" holds {"version": 2, "changes": {key: typed value, or null for a key
// removed}, "lastRead": {key: what the file held for it}}, a key missing from "lastRead" being
// one the file lacked. An earlier version kept the changes alone, as the whole object; its
// members are never numbers, so the version tells the two apart.
constexpr int unsavedVersion = 2;

// A change as this program keeps it: a typed value it can read back, or null for a key removed.
bool keptChange(const QJsonValue& v) {
    return v.isNull() || decodeDefaultsValue(v).has_value();
}

bool keptChanges(const QJsonObject& changes) {
    return std::all_of(changes.begin(), changes.end(),
                       [](const QJsonValueConstRef& v) { return keptChange(v); });
}

struct Kept {
    QJsonObject changes;
    QJsonObject lastRead;
};

// The changes in "<file>.unsaved", only when it is wholly of a shape this program writes: a
// file that is neither (another version's, edited by hand, damaged) is never guessed at, as
// whatever is taken from it lands in the settings file.
std::optional<Kept> readKept(const QByteArray& bytes) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject kept = doc.object();
    if (kept.value("version").isDouble()) {
        const QJsonValue changes = kept.value("changes");
        const QJsonValue lastRead = kept.value("lastRead");
        if (kept.value("version").toDouble() != unsavedVersion || kept.size() != 3 ||
            !changes.isObject() || !lastRead.isObject() || !keptChanges(changes.toObject()))
            return std::nullopt;
        return Kept{changes.toObject(), lastRead.toObject()};
    }
    // The earlier shape: every member a change, so a "version" that is no number is no change
    // either.
    if (!keptChanges(kept)) return std::nullopt;
    return Kept{kept, {}};
}

} // namespace

// The changes that wait for an emptied file are kept beside it whenever they change, so that
// neither a quit nor a crash loses them and nothing is written over the file meanwhile. A
// replacement of everything waits there as its members.
void JsonFileDefaults::keepUnsaved(const Batch& batch) {
    QJsonObject changes;
    QJsonObject lastRead;
    if (batch.replacement) {
        std::lock_guard lock(mutex_);
        for (auto it = batch.replacement->begin(); it != batch.replacement->end(); ++it) {
            if (!keptChange(*it)) continue;
            changes.insert(it.key(), *it);
            if (lastRead_.contains(it.key())) lastRead.insert(it.key(), lastRead_.value(it.key()));
        }
    }
    for (const auto& [key, change] : batch.changes) {
        // A value the program cannot read back reads as absent from the settings file too; kept
        // here it would make the next start refuse every change beside it.
        if (change.value && !keptChange(*change.value)) continue;
        changes.insert(key, change.value ? *change.value : QJsonValue(QJsonValue::Null));
        if (change.base.isUndefined())
            lastRead.remove(key);
        else
            lastRead.insert(key, change.base);
    }
    if (changes.isEmpty()) return;
    const QJsonObject kept{
        {"version", unsavedVersion}, {"changes", changes}, {"lastRead", lastRead}};
    const QByteArray bytes = QJsonDocument(kept).toJson(QJsonDocument::Indented);
    if (unsaved_ == bytes) return;
    AtomicFile::Options options = AtomicFile::Options::ownFile();
    options.mode = mode_t(0600);
    if (const auto error = AtomicFile::replace(unsavedPath(), bytes, options)) {
        tellOnce(QStringLiteral("unsaved-failed"),
                 QStringLiteral("settings file %1 is empty, and the app's changes that wait for "
                                "it could not be kept beside it (%2); they last until the app "
                                "quits unless it holds settings again before")
                     .arg(path_, *error));
        return;
    }
    unsaved_ = bytes;
    tellOnce(QStringLiteral("unsaved"),
             QStringLiteral("settings file %1 is still empty, so the app's changes that wait for "
                            "it are kept in %2 until it holds settings again")
                 .arg(path_, unsavedPath()));
}

// Changes kept beside the file while it was empty at an earlier quit. While the file still
// reads empty it is still the person's: they load over its values and wait. A file that holds
// settings again takes each change only where it still holds what the program last read for
// the key, or lacks the key: a value written since is the person's and stays. A file deleted
// or holding `{}` is the person starting over, and the changes go.
void JsonFileDefaults::takeUnsaved(Examined& e) {
    const settingsfile::Read r = settingsfile::readIdentified(unsavedPath(), maxFileBytes);
    if (r.outcome == SmallFile::Outcome::absent && !QFileInfo(unsavedPath()).exists()) return;
    // Kept by an earlier version (no version), which did not keep what the file held: each
    // change is taken as made over a key the file lacked, so it lands only where the file
    // lacks the key still.
    const std::optional<Kept> kept =
        r.outcome == SmallFile::Outcome::read ? readKept(r.bytes) : std::nullopt;
    if (!kept) {
        tellOnce(QStringLiteral("unsaved-unreadable"),
                 QStringLiteral("%1 does not hold changes the app can read, so it's left as it is")
                     .arg(unsavedPath()));
        return;
    }
    unsaved_ = r.bytes;
    const bool startedOver =
        e.absent || (e.exists && !e.blank && e.damage.isEmpty() && e.root.isEmpty());
    if (startedOver) {
        tellOnce(QStringLiteral("unsaved-dropped"),
                 QStringLiteral("settings file %1 was started over, so the changes kept in %2 "
                                "are dropped")
                     .arg(path_, unsavedPath()));
        // Nothing is removed beside a file that is never written either.
        if (e.usable)
            dropUnsaved();
        else
            unsaved_.reset();
        return;
    }
    if (e.blank) e.emptied = true;
    // A file read only in part says nothing of the keys it lacks.
    const bool whole = e.exists && e.clean && !e.blank;
    bool waiting = false;
    {
        std::lock_guard lock(mutex_);
        for (auto it = kept->changes.begin(); it != kept->changes.end(); ++it) {
            Change change;
            if (!it->isNull()) change.value = *it;
            change.base = kept->lastRead.value(it.key());
            change.look = looks_;
            if (!e.blank && !settingsfile::changeStands(change.base, e.root.value(it.key()), whole))
                continue;
            waiting = true;
            if (!change.value)
                values_.remove(it.key());
            else
                values_.insert(it.key(), *decodeDefaultsValue(*change.value));
            pending_[it.key()] = change;
        }
    }
    // Every change gave way to the person's values: nothing waits any more.
    if (!waiting && e.usable) dropUnsaved();
}

// The changes kept beside the file are in it now.
void JsonFileDefaults::dropUnsaved() {
    if (!unsaved_) return;
    unsaved_.reset();
    ::unlink(QFile::encodeName(unsavedPath()).constData());
}

} // namespace platform
