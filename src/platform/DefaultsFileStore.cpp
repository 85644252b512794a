// The JSON file store of the settings: what is at the path and whether it may be written, the
// merge of this program's changes over the file as it is now, and the writer thread that saves
// them.

#include "platform/Defaults.h"

#include "platform/AtomicFile.h"
#include "platform/DefaultsDamagedFile.h"
#include "platform/DefaultsHandEdits.h"
#include "platform/Environment.h"
#include "platform/SmallFile.h"
#include "platform/SystemLog.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

using namespace settingsfile;

QString JsonFileDefaults::pathForDomain(const QString& domain) {
    Environment& env = Environment::current();
    QString base = env.value("XDG_CONFIG_HOME").value_or(QString());
    if (base.isEmpty() || !base.startsWith(u'/')) base = env.home() + "/.config";
    return base + "/Tolvenor/" + domain + ".json";
}

JsonFileDefaults::JsonFileDefaults(QString filePath, int saveDelayMs, SettleWaits waits)
    : path_(std::move(filePath)), saveDelayMs_(saveDelayMs), waits_(waits) {
    load();
}

JsonFileDefaults::~JsonFileDefaults() {
    flush();
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    hurry_.notify_all();
    if (writer_.joinable()) writer_.join();
}

namespace {

void tell(const QString& line) {
    SystemLog::say(LOG_WARNING, line);
}

// Each member a typed value as this store writes them, whatever its type says.
bool looksLikeOurs(const QJsonObject& root) {
    for (auto it = root.begin(); it != root.end(); ++it) {
        const QJsonObject o = it->toObject();
        if (!it->isObject() || !o.value("type").isString() || !o.contains("value")) return false;
    }
    return true;
}

// Where the person said "leave it as it is": the file (`st` its status) or the folder it is in,
// when it lacks its owner's write permission; empty when neither does. The mode bits are asked,
// not access(): they say what the person chose, whoever the program runs as.
QString readOnlyPlace(const QString& file, const struct stat* st) {
    if (st && !(st->st_mode & S_IWUSR)) return file;
    const QString folder = QFileInfo(file).absolutePath();
    struct stat fs {};
    if (::stat(QFile::encodeName(folder).constData(), &fs) == 0 && S_ISDIR(fs.st_mode) &&
        !(fs.st_mode & S_IWUSR))
        return folder;
    return {};
}

// Makes `folder` and the folders missing above it, each private (settings hold tokens). A folder
// that is there already keeps its mode, which may be the person's choice.
void makeFolders(const QString& folder) {
    QStringList missing;
    for (QString at = QDir::cleanPath(folder); at.size() > 1; at = QFileInfo(at).path()) {
        struct stat st {};
        if (::lstat(QFile::encodeName(at).constData(), &st) == 0 || errno != ENOENT) break;
        missing.prepend(at);
    }
    for (const QString& at : missing) {
        const QByteArray encoded = QFile::encodeName(at);
        if (::mkdir(encoded.constData(), 0700) != 0) {
            if (errno == EEXIST) continue; // made by someone else meanwhile: theirs
            return;                        // the save that follows says why it cannot write
        }
        // The umask may have taken more than the others' bits. Set through the folder just
        // made, never through a link another program put at its name since.
        const int fd = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return;
        ::fchmod(fd, 0700);
        ::close(fd);
    }
}

QJsonValue encodedOrRemoved(const QVariant& value, bool* removed) {
    const QJsonValue v = value.isValid() ? encodeDefaultsValue(value) : QJsonValue();
    *removed = v.isNull() || v.isUndefined();
    return v;
}

} // namespace

void JsonFileDefaults::tellOnce(const QString& key, const QString& line) {
    {
        std::lock_guard lock(mutex_);
        if (!told_.insert(key).second) return;
    }
    tell(line);
}

JsonFileDefaults::Examined JsonFileDefaults::examine(bool forSave, const Examined* known) {
    Examined e;
    e.target = path_;
    const QByteArray encoded = QFile::encodeName(path_);
    struct stat link {};
    if (::lstat(encoded.constData(), &link) != 0) {
        if (errno == ENOENT) {
            // A first start: the first save makes the file.
            e.usable = true;
            e.clean = true;
            e.absent = true;
            const QString place = readOnlyPlace(path_, nullptr);
            if (!place.isEmpty()) leaveReadOnly(e, place);
            return e;
        }
        tellOnce(QStringLiteral("examine"),
                 QStringLiteral("settings file %1 cannot be examined (%2), so it's left alone")
                     .arg(path_, QString::fromLocal8Bit(std::strerror(errno))));
        return e;
    }
    if (S_ISLNK(link.st_mode)) {
        // Dotfile managers link the file into a folder of theirs: write through to the target
        // only when it is a regular file holding our settings.
        const QString target = QFileInfo(path_).canonicalFilePath();
        struct stat st {};
        const bool regular = !target.isEmpty() &&
                             ::stat(QFile::encodeName(target).constData(), &st) == 0 &&
                             S_ISREG(st.st_mode);
        const QString place = regular ? readOnlyPlace(target, &st) : QString();
        if (regular && place.isEmpty() && known && known->target == target &&
            known->identity == identityOf(st))
            return *known;
        Read r;
        if (regular) {
            r = readIdentified(target, maxFileBytes);
            std::lock_guard lock(mutex_);
            ++reads_;
        }
        QJsonParseError error{};
        const QJsonDocument doc = r.outcome == SmallFile::Outcome::read
                                      ? QJsonDocument::fromJson(r.bytes, &error)
                                      : QJsonDocument();
        const bool blank = r.outcome == SmallFile::Outcome::read && r.bytes.trimmed().isEmpty();
        const bool ours = blank || (error.error == QJsonParseError::NoError && doc.isObject() &&
                                    looksLikeOurs(doc.object()));
        if (!regular || !ours) {
            const QString what =
                target.isEmpty() ? QStringLiteral("a link to nothing")
                : !regular ? QStringLiteral("a link to %1, which is not a regular file").arg(target)
                           : QStringLiteral("a link to %1, which does not hold settings of ours")
                                 .arg(target);
            tellOnce(QStringLiteral("link"),
                     QStringLiteral("settings file %1 is %2, so it's never written; changes last "
                                    "until the app quits")
                         .arg(path_, what));
            // Still read what is ours in it, as a plain file's wrongly typed members are.
            if (!forSave && regular && r.outcome == SmallFile::Outcome::read && doc.isObject())
                e.root = doc.object();
            return e;
        }
        e.usable = e.exists = e.clean = true;
        e.blank = blank;
        e.target = target;
        e.identity = r.identity;
        if (!blank) e.root = doc.object();
        if (!place.isEmpty()) leaveReadOnly(e, place);
        return e;
    }
    if (!S_ISREG(link.st_mode)) {
        // A FIFO would block the open, a device could be anything: neither is read or replaced.
        tellOnce(QStringLiteral("kind"),
                 QStringLiteral("settings file %1 is not a regular file, so it's left alone; "
                                "changes last until the app quits")
                     .arg(path_));
        return e;
    }
    const QString place = readOnlyPlace(path_, &link);
    if (place.isEmpty() && known && known->target == path_ && known->identity == identityOf(link))
        return *known;

    e.exists = true;
    const Read r = readIdentified(path_, maxFileBytes);
    {
        std::lock_guard lock(mutex_);
        ++reads_;
    }
    e.identity = r.identity;
    if (r.outcome == SmallFile::Outcome::refused) {
        e.damage = QStringLiteral("is larger than %1 MB").arg(maxFileBytes >> 20);
        // The members that end within the cap are read as a cut-short file's are.
        if (const auto head = SmallFile::head(path_, maxFileBytes))
            e.root = salvage(*head, head->size());
    } else if (r.outcome == SmallFile::Outcome::absent) {
        e.damage = QStringLiteral("cannot be read");
    } else if (r.bytes.trimmed().isEmpty()) {
        e.blank = true;
    } else {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(r.bytes, &error);
        if (error.error != QJsonParseError::NoError) {
            e.damage = QStringLiteral("is not valid JSON (%1)").arg(error.errorString());
            e.root = salvage(r.bytes, error.offset);
        } else if (!doc.isObject()) {
            e.damage = QStringLiteral("does not hold a JSON object");
        } else {
            e.root = doc.object();
        }
    }
    e.usable = e.clean = e.damage.isEmpty();
    if (!place.isEmpty()) leaveReadOnly(e, place);
    return e;
}

void JsonFileDefaults::leaveReadOnly(Examined& e, const QString& place) {
    e.readOnly = true;
    e.usable = false;
    tellOnce(QStringLiteral("read-only"),
             QStringLiteral("settings are read-only (%1 has no write permission for its owner), "
                            "so they are not saved; changes last until the app quits")
                 .arg(place));
}

void JsonFileDefaults::load() {
    Examined e = examine(false, nullptr);
    // A read-only folder gets no copy either: nothing is written there.
    if (!e.damage.isEmpty() && !e.readOnly) settleDamage(e);
    {
        std::lock_guard lock(mutex_);
        writable_ = e.usable;
        // A value this program cannot decode stays in the file as it was; the rest loads.
        for (auto it = e.root.begin(); it != e.root.end(); ++it)
            if (auto v = decodeDefaultsValue(*it)) values_.insert(it.key(), *v);
        lastRead_ = e.root;
        if (e.identity) seen_ = std::make_unique<Identity>(*e.identity);
    }
    takeUnsaved(e);
    if (e.usable) last_ = std::make_unique<Examined>(e);
    std::lock_guard lock(mutex_);
    if (!pending_.empty()) schedule(); // changes kept from an earlier run
}

JsonFileDefaults::Saved JsonFileDefaults::write(const Batch& batch, Deadline settleBy) {
    {
        std::lock_guard lock(mutex_);
        if (!writable_) return Saved::leftAlone;
    }
    const auto leaveAlone = [this] {
        std::lock_guard lock(mutex_);
        writable_ = false;
        return Saved::leftAlone;
    };
    std::unique_ptr<Examined> looked;
    {
        std::lock_guard lock(mutex_);
        looked = std::move(lookedAt_);
    }
    for (int round = 0; round < maxMerges; ++round) {
        // The file as a change read it since, when it is still that one, is not read again.
        Examined e = examine(true, round == 0 && looked ? looked.get() : last_.get());
        if (e.readOnly) return leaveAlone();
        // Someone may be writing the file: look again until it settles or the wait is over. A
        // file a person emptied is not waited for, as no wait would be long enough.
        while ((e.usable || !e.damage.isEmpty()) && !emptiedByAPerson(e) && unsettled(e) &&
               std::chrono::steady_clock::now() < settleBy) {
            if (!pause(settleBy)) return Saved::deferred;
            e = examine(true, &e);
        }
        if (e.readOnly) return leaveAlone();
        if (emptiedByAPerson(e)) {
            tellOnce(QStringLiteral("emptied"),
                     QStringLiteral("settings file %1 was emptied while the app ran; it's left as "
                                    "it is until it holds settings again, and the app's changes "
                                    "wait until then")
                         .arg(path_));
            e.emptied = true;
            last_ = std::make_unique<Examined>(e);
            keepUnsaved(batch);
            return Saved::deferred;
        }
        if (!e.usable && e.damage.isEmpty()) return leaveAlone();
        if (!e.damage.isEmpty()) {
            settleDamage(e);
            if (!e.usable) return leaveAlone();
        }
        last_ = std::make_unique<Examined>(e);

        if (batch.copyAside && e.exists && e.clean) {
            const Aside aside = keepAside(e.target, maxKeptCopies);
            if (aside.outcome == Aside::Outcome::full || aside.outcome == Aside::Outcome::failed) {
                tellOnce(QStringLiteral("replace"),
                         QStringLiteral("settings file %1 holds a value that must be replaced, and "
                                        "no copy of it could be kept, so it's left alone; changes "
                                        "last until the app quits")
                             .arg(path_));
                return leaveAlone();
            }
            {
                std::lock_guard lock(mutex_);
                keptAside_ = aside.path;
            }
            tellOnce(QStringLiteral("aside:") + aside.path,
                     QStringLiteral("settings file %1 holds a value that must be replaced; it was "
                                    "kept as %2")
                         .arg(path_, aside.path));
        }

        QJsonObject root = batch.replacement ? *batch.replacement : e.root;
        QStringList theirs;
        // A file read in part, or one started over (gone, `{}`), says nothing of a key it lacks.
        const bool whole = e.exists && e.clean && !e.root.isEmpty();
        for (const auto& [key, change] : batch.changes) {
            // An edit by hand made since the change (a value written, the key removed) beats it;
            // what the program replaced as a whole is its own.
            if (!batch.replacement && !changeStands(change.base, e.root.value(key), whole)) {
                theirs << key;
                continue;
            }
            if (change.value)
                root.insert(key, *change.value);
            else
                root.remove(key);
        }
        if (e.exists && e.clean && root == e.root) { // nothing to change
            settle(batch, root, theirs, e.identity);
            return Saved::written;
        }

        if (!e.exists) makeFolders(QFileInfo(e.target).absolutePath());
        bool changed = false;
        Identity written;
        AtomicFile::Options options;
        options.mode = mode_t(0600);
        options.followLinks = false;
        options.beforeReplace = [&](const struct stat& st) {
            if (beforeReplace_) beforeReplace_();
            // What was merged must still be what is there, or an edit made meanwhile is lost.
            bool other = false;
            const std::optional<Identity> now = identityAt(e.target, &other);
            changed = other || now != e.identity;
            written = identityOf(st);
            return !changed;
        };
        const auto error = AtomicFile::replace(
            e.target, QJsonDocument(root).toJson(QJsonDocument::Indented), options);
        if (changed) continue; // merged again with the file as it is now
        if (error) {
            tellOnce(QStringLiteral("save"),
                     QStringLiteral("settings file %1 could not be saved (%2); changes last until "
                                    "the app quits unless a later save succeeds")
                         .arg(path_, *error));
            return Saved::failed;
        }
        Examined saved;
        saved.usable = saved.exists = saved.clean = true;
        saved.target = e.target;
        saved.root = root;
        saved.identity = written;
        last_ = std::make_unique<Examined>(saved);
        settle(batch, root, theirs, written);
        std::lock_guard lock(mutex_);
        ++saves_;
        return Saved::written;
    }
    return Saved::deferred; // changed under every round: the next save tries again
}

bool JsonFileDefaults::writeWaiting(Deadline settleBy) {
    Batch batch;
    {
        std::lock_guard lock(mutex_);
        due_.reset();
        batch.changes.swap(pending_);
        batch.replacement.swap(replacement_);
        batch.copyAside = std::exchange(copyAside_, false);
        if (batch.empty()) return writable_;
    }
    const Saved saved = write(batch, settleBy);
    if (saved == Saved::written) {
        dropUnsaved();
        return true;
    }
    std::lock_guard lock(mutex_);
    if (saved == Saved::leftAlone || !writable_) {
        pending_.clear();
        replacement_.reset();
        return false;
    }
    // Kept for the next save; what was changed since wins, and a replacement of everything made
    // since leaves nothing of the batch.
    if (!replacement_) {
        replacement_ = batch.replacement;
        // Changed again since: the newer change stands in its place, made over the file as it
        // was then.
        for (const auto& [key, change] : batch.changes)
            pending_.try_emplace(key, change);
    }
    copyAside_ = copyAside_ || batch.copyAside;
    // A file being written settles soon: its save comes round again by itself.
    if (saved == Saved::deferred) schedule();
    return false;
}

void JsonFileDefaults::lookAgain() {
    // A save that read or wrote the file meanwhile took a newer look: look once more.
    for (int round = 0; round < 3; ++round) {
        std::optional<Identity> seen;
        std::uint64_t looks = 0;
        {
            std::lock_guard lock(mutex_);
            if (!writable_) return; // nothing is saved: no merge to make the change right for
            if (seen_) seen = *seen_;
            looks = looks_;
        }
        // Through a link, as a save writes through it: the version of its target. A stat says
        // whether anything changed; only then is a regular file opened, never anything that
        // could block the caller.
        const QByteArray encoded = QFile::encodeName(path_);
        struct stat st {};
        if (::lstat(encoded.constData(), &st) != 0) return; // gone: what was read stands
        const bool link = S_ISLNK(st.st_mode);
        if (link && ::stat(encoded.constData(), &st) != 0) return;
        if (!S_ISREG(st.st_mode) || (seen && identityOf(st) == *seen)) return;
        const Read r = readIdentified(path_, maxFileBytes);
        QJsonParseError error{};
        const QJsonDocument doc = r.outcome == SmallFile::Outcome::read
                                      ? QJsonDocument::fromJson(r.bytes, &error)
                                      : QJsonDocument();
        // Empty, cut short or unreadable: a file someone is writing, or one a save will keep
        // aside as damaged. It says nothing about any key, so what was read before stands.
        const bool whole = r.outcome == SmallFile::Outcome::read &&
                           error.error == QJsonParseError::NoError && doc.isObject();
        std::lock_guard lock(mutex_);
        ++reads_;
        if (looks_ != looks) continue;
        if (r.identity) seen_ = std::make_unique<Identity>(*r.identity);
        if (!whole) return;
        lastRead_ = doc.object();
        ++looks_;
        // What the next save finds at the path, unless the file changes again before.
        if (!link && r.identity) {
            auto looked = std::make_unique<Examined>();
            looked->usable = looked->exists = looked->clean = true;
            looked->target = path_;
            looked->root = lastRead_;
            looked->identity = r.identity;
            lookedAt_ = std::move(looked);
        }
        return;
    }
}

void JsonFileDefaults::pend(const QString& key, std::optional<QJsonValue> value) {
    const auto [it, fresh] = pending_.try_emplace(key);
    // Changed again with no newer look at the file since: made over what the first change was
    // (which a save may have moved on to what it wrote). After a newer look, over the file as
    // read then, which holds every edit made by hand before this change.
    if (fresh || it->second.look != looks_) {
        it->second.base = lastRead_.value(key);
        it->second.look = looks_;
    }
    it->second.value = std::move(value);
}

void JsonFileDefaults::settle(const Batch& batch, const QJsonObject& root,
                              const QStringList& theirs, const std::optional<Identity>& identity) {
    std::lock_guard lock(mutex_);
    lastRead_ = root;
    if (identity) seen_ = std::make_unique<Identity>(*identity);
    lookedAt_.reset();
    ++looks_;
    // The person's value is the setting now, unless the program changed it again since.
    for (const QString& key : theirs) {
        if (pending_.count(key)) continue;
        if (auto v = decodeDefaultsValue(root.value(key)))
            values_.insert(key, *v);
        else
            values_.remove(key); // a value of the wrong type reads as absent
    }
    // A key changed again while this save ran, over the same look at the file as the change
    // this save wrote, was changed over what it wrote, which is no edit of anyone else's. One
    // made after a newer look keeps what that look read; one whose change gave way to an edit
    // keeps what it was made over, so the edit (made after it) stays.
    const auto rebase = [&](const QString& key) {
        const auto it = pending_.find(key);
        if (it == pending_.end()) return;
        it->second.base = root.value(key);
        it->second.look = looks_;
    };
    for (const auto& [key, change] : batch.changes) {
        const auto it = pending_.find(key);
        if (it != pending_.end() && it->second.look == change.look && !theirs.contains(key))
            rebase(key);
    }
    if (batch.replacement)
        for (auto it = batch.replacement->begin(); it != batch.replacement->end(); ++it)
            if (!batch.changes.count(it.key())) rebase(it.key());
}

void JsonFileDefaults::schedule() {
    if (!writable_) {
        pending_.clear();
        replacement_.reset();
        return;
    }
    if (!due_) due_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(saveDelayMs_);
    if (!writer_.joinable()) writer_ = std::thread([this] { writerLoop(); });
    wake_.notify_one();
}

void JsonFileDefaults::writerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stopping_) return;
        if (!due_) {
            wake_.wait(lock);
            continue;
        }
        if (std::chrono::steady_clock::now() < *due_) {
            wake_.wait_until(lock, *due_);
            continue;
        }
        lock.unlock();
        {
            std::lock_guard file(fileMutex_);
            writeWaiting(std::chrono::steady_clock::now() +
                         std::chrono::milliseconds(waits_.settleMs));
        }
        lock.lock();
    }
}

bool JsonFileDefaults::flush() {
    {
        // A save on the writer that waits for the file makes way; this one waits less.
        std::lock_guard lock(mutex_);
        ++flushesWaiting_;
    }
    hurry_.notify_all();
    std::lock_guard file(fileMutex_);
    {
        std::lock_guard lock(mutex_);
        --flushesWaiting_;
    }
    return writeWaiting(std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(waits_.atQuitMs));
}

void JsonFileDefaults::keepCopyAside() {
    std::lock_guard lock(mutex_);
    copyAside_ = true;
}

bool JsonFileDefaults::writable() const {
    std::lock_guard lock(mutex_);
    return writable_;
}

QString JsonFileDefaults::keptAside() const {
    std::lock_guard lock(mutex_);
    return keptAside_;
}

int JsonFileDefaults::saves() const {
    std::lock_guard lock(mutex_);
    return saves_;
}

int JsonFileDefaults::reads() const {
    std::lock_guard lock(mutex_);
    return reads_;
}

void JsonFileDefaults::setBeforeReplace(std::function<void()> hook) {
    std::lock_guard file(fileMutex_);
    beforeReplace_ = std::move(hook);
}

std::optional<QVariant> JsonFileDefaults::object(const QString& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return *it;
}

void JsonFileDefaults::set(const QString& key, const QVariant& value) {
    lookAgain();
    std::lock_guard lock(mutex_);
    bool removed = false;
    const QJsonValue encoded = encodedOrRemoved(value, &removed);
    if (!value.isValid())
        values_.remove(key);
    else
        values_.insert(key, value);
    pend(key, removed ? std::nullopt : std::optional<QJsonValue>(encoded));
    schedule();
}

void JsonFileDefaults::remove(const QString& key) {
    lookAgain();
    std::lock_guard lock(mutex_);
    values_.remove(key);
    pend(key, std::nullopt);
    schedule();
}

QVariantMap JsonFileDefaults::dictionary() const {
    std::lock_guard lock(mutex_);
    return values_;
}

void JsonFileDefaults::replaceAll(const QVariantMap& all) {
    std::lock_guard lock(mutex_);
    values_ = all;
    QJsonObject root;
    for (auto it = all.begin(); it != all.end(); ++it) {
        const QJsonValue v = encodeDefaultsValue(*it);
        if (!v.isNull()) root.insert(it.key(), v);
    }
    pending_.clear();
    replacement_ = root;
    schedule();
}

} // namespace platform
