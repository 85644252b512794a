#include "platform/Defaults.h"

#include "platform/AtomicFile.h"
#include "platform/Environment.h"
#include "platform/SmallFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {

// ---- typed getters ---------------------------------------------------------------------

std::optional<bool> Defaults::boolValue(const QString& key) const {
    auto v = object(key);
    if (!v || v->typeId() != QMetaType::Bool) return std::nullopt;
    return v->toBool();
}

std::optional<double> Defaults::doubleValue(const QString& key) const {
    auto v = object(key);
    if (!v) return std::nullopt;
    switch (v->typeId()) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return v->toDouble();
    default:
        return std::nullopt;
    }
}

std::optional<qint64> Defaults::intValue(const QString& key) const {
    auto v = object(key);
    if (!v) return std::nullopt;
    if (v->typeId() == QMetaType::Int || v->typeId() == QMetaType::LongLong) return v->toLongLong();
    return std::nullopt;
}

std::optional<QString> Defaults::stringValue(const QString& key) const {
    auto v = object(key);
    if (!v || v->typeId() != QMetaType::QString) return std::nullopt;
    return v->toString();
}

std::optional<QStringList> Defaults::stringList(const QString& key) const {
    auto v = object(key);
    if (!v) return std::nullopt;
    if (v->typeId() == QMetaType::QStringList) return v->toStringList();
    if (v->typeId() != QMetaType::QVariantList) return std::nullopt;
    QStringList out;
    for (const QVariant& e : v->toList()) {
        if (e.typeId() != QMetaType::QString) return std::nullopt;
        out << e.toString();
    }
    return out;
}

std::optional<QVariantList> Defaults::list(const QString& key) const {
    auto v = object(key);
    if (!v) return std::nullopt;
    if (v->typeId() == QMetaType::QVariantList || v->typeId() == QMetaType::QStringList)
        return v->toList();
    return std::nullopt;
}

std::optional<QVariantMap> Defaults::map(const QString& key) const {
    auto v = object(key);
    if (!v || v->typeId() != QMetaType::QVariantMap) return std::nullopt;
    return v->toMap();
}

std::optional<QByteArray> Defaults::data(const QString& key) const {
    auto v = object(key);
    if (!v || v->typeId() != QMetaType::QByteArray) return std::nullopt;
    return v->toByteArray();
}

std::optional<QDateTime> Defaults::date(const QString& key) const {
    auto v = object(key);
    if (!v || v->typeId() != QMetaType::QDateTime) return std::nullopt;
    return v->toDateTime();
}

// ---- in memory -------------------------------------------------------------------------

std::optional<QVariant> MemoryDefaults::object(const QString& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return *it;
}

void MemoryDefaults::set(const QString& key, const QVariant& value) {
    std::lock_guard lock(mutex_);
    if (!value.isValid())
        values_.remove(key);
    else
        values_.insert(key, value);
}

void MemoryDefaults::remove(const QString& key) {
    std::lock_guard lock(mutex_);
    values_.remove(key);
}

QVariantMap MemoryDefaults::dictionary() const {
    std::lock_guard lock(mutex_);
    return values_;
}

void MemoryDefaults::replaceAll(const QVariantMap& all) {
    std::lock_guard lock(mutex_);
    values_ = all;
}

// ---- typed JSON encoding ---------------------------------------------------------------

namespace {
QJsonObject tagged(const char* type, const QJsonValue& value) {
    return QJsonObject{{"type", QString::fromLatin1(type)}, {"value", value}};
}
} // namespace

QJsonValue encodeDefaultsValue(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Bool:
        return tagged("bool", v.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        // As text: a JSON number is a double and would round large integers.
        return tagged("int", QString::number(v.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float: {
        double d = v.toDouble();
        if (std::isnan(d)) return tagged("double", QStringLiteral("nan"));
        if (std::isinf(d))
            return tagged("double", d > 0 ? QStringLiteral("inf") : QStringLiteral("-inf"));
        return tagged("double", d);
    }
    case QMetaType::QString:
        return tagged("string", v.toString());
    case QMetaType::QByteArray:
        return tagged("data", QString::fromLatin1(v.toByteArray().toBase64()));
    case QMetaType::QDateTime:
        return tagged("date", v.toDateTime().toUTC().toString(Qt::ISODateWithMs));
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        QJsonArray a;
        for (const QVariant& e : v.toList())
            a.append(encodeDefaultsValue(e));
        return tagged("array", a);
    }
    case QMetaType::QVariantMap: {
        QJsonObject o;
        const QVariantMap m = v.toMap();
        for (auto it = m.begin(); it != m.end(); ++it)
            o.insert(it.key(), encodeDefaultsValue(*it));
        return tagged("dict", o);
    }
    default:
        return QJsonValue(QJsonValue::Null);
    }
}

std::optional<QVariant> decodeDefaultsValue(const QJsonValue& json) {
    if (!json.isObject()) return std::nullopt;
    const QJsonObject o = json.toObject();
    const QString type = o.value("type").toString();
    const QJsonValue value = o.value("value");
    if (type == "bool" && value.isBool()) return QVariant(value.toBool());
    if (type == "int" && value.isString()) {
        bool ok = false;
        qint64 n = value.toString().toLongLong(&ok);
        if (ok) return QVariant(n);
        return std::nullopt;
    }
    if (type == "double") {
        if (value.isDouble()) return QVariant(value.toDouble());
        const QString s = value.toString();
        if (s == "nan") return QVariant(std::nan(""));
        if (s == "inf") return QVariant(INFINITY);
        if (s == "-inf") return QVariant(-INFINITY);
        return std::nullopt;
    }
    if (type == "string" && value.isString()) return QVariant(value.toString());
    if (type == "data" && value.isString())
        return QVariant(QByteArray::fromBase64(value.toString().toLatin1()));
    if (type == "date" && value.isString()) {
        QDateTime d = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
        if (!d.isValid()) return std::nullopt;
        return QVariant(d.toUTC());
    }
    if (type == "array" && value.isArray()) {
        QVariantList list;
        for (const QJsonValue& e : value.toArray()) {
            auto d = decodeDefaultsValue(e);
            if (!d) return std::nullopt;
            list << *d;
        }
        return QVariant(list);
    }
    if (type == "dict" && value.isObject()) {
        QVariantMap map;
        const QJsonObject inner = value.toObject();
        for (auto it = inner.begin(); it != inner.end(); ++it) {
            auto d = decodeDefaultsValue(*it);
            if (!d) return std::nullopt;
            map.insert(it.key(), *d);
        }
        return QVariant(map);
    }
    return std::nullopt;
}

// ---- JSON file -------------------------------------------------------------------------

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
    const QByteArray bytes = line.toUtf8();
    ::syslog(LOG_WARNING, "%s", bytes.constData());
    std::fprintf(stderr, "%s\n", bytes.constData());
    std::fflush(stderr);
}

// Each member a typed value as this store writes them, whatever its type says.
bool looksLikeOurs(const QJsonObject& root) {
    for (auto it = root.begin(); it != root.end(); ++it) {
        const QJsonObject o = it->toObject();
        if (!it->isObject() || !o.value("type").isString() || !o.contains("value")) return false;
    }
    return true;
}

// The whole members before the place where a damaged document stops parsing: a file cut
// short keeps what was written before the cut.
QJsonObject salvage(const QByteArray& bytes, qsizetype errorOffset) {
    qsizetype lastComma = -1;
    qsizetype first = -1;
    int depth = 0;
    bool inString = false;
    for (qsizetype i = 0; i < bytes.size() && i < errorOffset; ++i) {
        const char c = bytes[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '{' || c == '[') {
            if (depth == 0) {
                if (c != '{') return {};
                first = i;
            }
            ++depth;
        } else if (c == '}' || c == ']') {
            if (--depth < 0) return {};
            if (depth == 0) {
                // Whole, with something unreadable after it.
                lastComma = i + 1;
                break;
            }
        } else if (c == ',' && depth == 1) {
            lastComma = i;
        }
    }
    if (first < 0 || lastComma < 0) return {};
    QByteArray head = bytes.mid(first, lastComma - first);
    if (depth > 0) head += '}';
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(head, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return {};
    return doc.object();
}

bool readAll(int fd, char* buffer, size_t size, ssize_t* got) {
    for (;;) {
        *got = ::read(fd, buffer, size);
        if (*got < 0 && errno == EINTR) continue;
        return *got >= 0;
    }
}

// Reads `fd` to its end, handing each chunk to `take`, which stops early by returning false.
// False when a read fails.
bool eachChunk(int fd, const std::function<bool(const char* data, qsizetype size)>& take) {
    std::vector<char> buffer(65536);
    for (;;) {
        ssize_t got = 0;
        if (!readAll(fd, buffer.data(), buffer.size(), &got)) return false;
        if (got == 0 || !take(buffer.data(), qsizetype(got))) return true;
    }
}

// Whether two regular files hold the same bytes, read side by side.
bool sameBytes(const QString& a, const QString& b) {
    struct stat sa {
    }, sb{};
    const int fa = SmallFile::openRegular(a, &sa);
    if (fa < 0) return false;
    const int fb = SmallFile::openRegular(b, &sb);
    if (fb < 0) {
        ::close(fa);
        return false;
    }
    bool same = sa.st_size == sb.st_size;
    static constexpr size_t chunk = 65536;
    std::vector<char> ba(chunk), bb(chunk);
    while (same) {
        ssize_t na = 0, nb = 0;
        if (!readAll(fa, ba.data(), chunk, &na)) same = false;
        if (same) {
            // Fill the second buffer to the same length (a short read is not a difference).
            ssize_t filled = 0;
            while (same && filled < na) {
                ssize_t n = 0;
                if (!readAll(fb, bb.data() + filled, size_t(na - filled), &n) || n == 0)
                    same = false;
                else
                    filled += n;
            }
            nb = filled;
        }
        if (!same || na == 0) break;
        same = na == nb && std::memcmp(ba.data(), bb.data(), size_t(na)) == 0;
    }
    if (same) {
        // Both must end here.
        char extra = 0;
        ssize_t n = 0;
        same = readAll(fb, &extra, 1, &n) && n == 0;
    }
    ::close(fa);
    ::close(fb);
    return same;
}

// The copies kept aside beside `from` so far, newest first (regular files only).
QStringList keptCopies(const QString& from) {
    const QFileInfo info(from);
    const QDir folder(info.absolutePath());
    const QStringList names =
        folder.entryList({info.fileName() + QStringLiteral(".damaged-*")},
                         QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDir::Time);
    QStringList out;
    for (const QString& name : names)
        out << folder.filePath(name);
    return out;
}

struct Aside {
    enum class Outcome { copied, alreadyKept, full, failed };
    Outcome outcome = Outcome::failed;
    QString path; // the copy, made now or earlier
    int kept = 0; // copies there were before
};

// Copies the regular file at `from` to a new file `<from>.damaged-<seconds>` (a suffix is
// added rather than ever replacing an earlier copy), mode 0600 since settings hold tokens.
// Bytes that a copy already holds are not copied again, and once `maxCopies` distinct copies
// exist no more are made: a file that cannot be replaced would otherwise leave a full copy
// behind on every start. Copies are never removed here.
Aside keepAside(const QString& from, int maxCopies) {
    Aside result;
    const QStringList copies = keptCopies(from);
    result.kept = int(copies.size());
    for (const QString& copy : copies) {
        if (sameBytes(from, copy)) {
            result.outcome = Aside::Outcome::alreadyKept;
            result.path = copy;
            return result;
        }
    }
    if (copies.size() >= maxCopies) {
        result.outcome = Aside::Outcome::full;
        return result;
    }
    struct stat st {};
    const int in = SmallFile::openRegular(from, &st);
    if (in < 0) return result;
    const QString base = from + ".damaged-" + QString::number(QDateTime::currentSecsSinceEpoch());
    QString aside;
    int out = -1;
    for (int n = 1; n <= 100 && out < 0; ++n) {
        aside = n == 1 ? base : base + u'-' + QString::number(n);
        out = ::open(QFile::encodeName(aside).constData(),
                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (out < 0 && errno != EEXIST) break;
    }
    if (out < 0) {
        ::close(in);
        return result;
    }
    bool written = true;
    bool ok = eachChunk(in, [&](const char* data, qsizetype size) {
        written = AtomicFile::writeAll(out, QByteArray::fromRawData(data, size));
        return written;
    });
    ok = ok && written && ::fsync(out) == 0;
    ok = ::close(out) == 0 && ok;
    ::close(in);
    if (!ok) {
        ::unlink(QFile::encodeName(aside).constData());
        return result;
    }
    result.outcome = Aside::Outcome::copied;
    result.path = aside;
    return result;
}

QJsonValue encodedOrRemoved(const QVariant& value, bool* removed) {
    const QJsonValue v = value.isValid() ? encodeDefaultsValue(value) : QJsonValue();
    *removed = v.isNull() || v.isUndefined();
    return v;
}

// What tells one version of a file from another without reading it: a file put in its place
// has another inode, one written over in place another size or modification time.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    bool operator==(const Identity& o) const {
        return device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

Identity identityOf(const struct stat& st) {
    return {st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

// The regular file at `path` now (links not followed); absent when nothing is there. Anything
// else at the path has no identity a settings file could have.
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

struct Read {
    SmallFile::Outcome outcome = SmallFile::Outcome::absent;
    QByteArray bytes;
    std::optional<Identity> identity; // of the file the bytes came from
};

// The bytes of a regular file within the cap and the identity they were read at. A file that
// changes while it is read (someone writes it now) is read again, a few times at most.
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

} // namespace

// What a save takes from the store: the changes since the last save, in effect order.
struct JsonFileDefaults::Batch {
    std::map<QString, std::optional<QJsonValue>> changes;
    std::optional<QJsonObject> replacement;
    bool copyAside = false;
    bool empty() const { return changes.empty() && !replacement && !copyAside; }
};

// What is at the path, and whether it may be written.
struct JsonFileDefaults::Examined {
    bool usable = false;              // a save may write `target`
    bool exists = false;              // a file is there
    bool clean = false;               // `root` is exactly what the file holds (or there is no file)
    bool blank = false;               // a file is there and holds nothing but white space
    QString target;                   // the path, or the regular file its link names
    QJsonObject root;                 // the members as found (the whole ones of a damaged file)
    QString damage;                   // why the file cannot be read as it is; empty when it can
    std::optional<Identity> identity; // of the file `root` was read from

    bool sameFile(const Examined& o) const { return target == o.target && identity == o.identity; }
};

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
        if (regular && known && known->target == target && known->identity == identityOf(st))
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
    if (known && known->target == path_ && known->identity == identityOf(link)) return *known;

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
    return e;
}

void JsonFileDefaults::settleDamage(Examined& e) {
    const Aside aside = keepAside(path_, maxKeptCopies);
    switch (aside.outcome) {
    case Aside::Outcome::copied:
    case Aside::Outcome::alreadyKept: {
        std::lock_guard lock(mutex_);
        keptAside_ = aside.path;
    }
        tellOnce(QStringLiteral("aside:") + aside.path,
                 QStringLiteral("settings file %1 %2; it was kept as %3, and the settings start "
                                "from what could be read")
                     .arg(path_, e.damage, aside.path));
        e.usable = true;
        e.damage.clear();
        return;
    case Aside::Outcome::full:
        tellOnce(QStringLiteral("full"),
                 QStringLiteral("settings file %1 %2, and %3 copies of damaged settings are kept "
                                "beside it already, so no more are kept and it's left alone; "
                                "changes last until the app quits")
                     .arg(path_, e.damage)
                     .arg(aside.kept));
        return;
    case Aside::Outcome::failed:
        break;
    }
    // Without a copy the next save would be the end of the person's bytes.
    tellOnce(QStringLiteral("copy"),
             QStringLiteral("settings file %1 %2 and could not be copied aside, so it's left "
                            "alone; changes last until the app quits")
                 .arg(path_, e.damage));
}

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

void JsonFileDefaults::load() {
    Examined e = examine(false, nullptr);
    if (!e.damage.isEmpty()) settleDamage(e);
    if (e.usable) last_ = std::make_unique<Examined>(e);
    std::lock_guard lock(mutex_);
    writable_ = e.usable;
    // A value this program cannot decode stays in the file as it was; the rest loads.
    for (auto it = e.root.begin(); it != e.root.end(); ++it)
        if (auto v = decodeDefaultsValue(*it)) values_.insert(it.key(), *v);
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
    for (int round = 0; round < maxMerges; ++round) {
        Examined e = examine(true, last_.get());
        // Someone may be writing the file: look again until it settles or the wait is over.
        while ((e.usable || !e.damage.isEmpty()) && unsettled(e) &&
               std::chrono::steady_clock::now() < settleBy) {
            if (!pause(settleBy)) return Saved::deferred;
            e = examine(true, &e);
        }
        if (!e.usable && e.damage.isEmpty()) return leaveAlone();
        if (e.blank && unsettled(e) && last_ && !last_->root.isEmpty()) {
            // Still empty after the wait: the person may mean it, or an editor is slow. This
            // save leaves it alone; the next one takes it as it is.
            tellOnce(QStringLiteral("emptied"),
                     QStringLiteral("settings file %1 was emptied while the app ran; it was left "
                                    "as it is, and the app's changes are saved with its next "
                                    "save")
                         .arg(path_));
            last_ = std::make_unique<Examined>(e);
            return Saved::deferred;
        }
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
        for (const auto& [key, value] : batch.changes) {
            if (value)
                root.insert(key, *value);
            else
                root.remove(key);
        }
        if (e.exists && e.clean && root == e.root) return Saved::written; // nothing to change

        const QFileInfo info(e.target);
        if (e.target == path_) {
            QDir().mkpath(info.absolutePath());
            ::chmod(QFile::encodeName(info.absolutePath()).constData(), 0700);
        }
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
    if (saved == Saved::written) return true;
    std::lock_guard lock(mutex_);
    if (saved == Saved::leftAlone || !writable_) {
        pending_.clear();
        replacement_.reset();
        return false;
    }
    // Kept for the next save; what was changed since wins.
    if (batch.replacement && !replacement_) {
        replacement_ = batch.replacement;
    } else if (!batch.replacement) {
        for (const auto& [key, value] : batch.changes)
            pending_.try_emplace(key, value);
    }
    copyAside_ = copyAside_ || batch.copyAside;
    // A file being written settles soon: its save comes round again by itself.
    if (saved == Saved::deferred) schedule();
    return false;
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
    std::lock_guard lock(mutex_);
    bool removed = false;
    const QJsonValue encoded = encodedOrRemoved(value, &removed);
    if (!value.isValid())
        values_.remove(key);
    else
        values_.insert(key, value);
    pending_[key] = removed ? std::nullopt : std::optional<QJsonValue>(encoded);
    schedule();
}

void JsonFileDefaults::remove(const QString& key) {
    std::lock_guard lock(mutex_);
    values_.remove(key);
    pending_[key] = std::nullopt;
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
