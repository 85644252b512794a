#include "platform/Defaults.h"

#include "platform/Environment.h"
#include "platform/SmallFile.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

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
    if (v->typeId() == QMetaType::Int || v->typeId() == QMetaType::LongLong)
        return v->toLongLong();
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
    if (!value.isValid()) values_.remove(key);
    else values_.insert(key, value);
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
        if (std::isinf(d)) return tagged("double", d > 0 ? QStringLiteral("inf") : QStringLiteral("-inf"));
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
        for (const QVariant& e : v.toList()) a.append(encodeDefaultsValue(e));
        return tagged("array", a);
    }
    case QMetaType::QVariantMap: {
        QJsonObject o;
        const QVariantMap m = v.toMap();
        for (auto it = m.begin(); it != m.end(); ++it) o.insert(it.key(), encodeDefaultsValue(*it));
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

JsonFileDefaults::JsonFileDefaults(QString filePath) : path_(std::move(filePath)) {
    target_ = path_;
    load();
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

// Copies the regular file at `from` to a new file `<from>.damaged-<seconds>` (a suffix is
// added rather than ever replacing an earlier copy), mode 0600 since settings hold tokens.
// The copy's path, or empty when no copy could be made.
QString keepAside(const QString& from) {
    const int in =
        ::open(QFile::encodeName(from).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (in < 0) return {};
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return {};
    }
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
        return {};
    }
    bool ok = true;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        for (ssize_t done = 0; done < got && ok;) {
            const ssize_t w = ::write(out, buffer + done, size_t(got - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0)
                ok = false;
            else
                done += w;
        }
        if (!ok) break;
    }
    ok = ok && ::fsync(out) == 0;
    ok = ::close(out) == 0 && ok;
    ::close(in);
    if (!ok) {
        ::unlink(QFile::encodeName(aside).constData());
        return {};
    }
    return aside;
}

} // namespace

void JsonFileDefaults::load() {
    const QByteArray encoded = QFile::encodeName(path_);
    struct stat link {};
    if (::lstat(encoded.constData(), &link) != 0) {
        if (errno == ENOENT) return; // a first start: the first save makes the file
        writable_ = false;
        tell(QStringLiteral("settings file %1 cannot be examined (%2), so it's left alone")
                 .arg(path_, QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    const bool isLink = S_ISLNK(link.st_mode);
    if (isLink) {
        // Dotfile managers link the file into a folder of theirs: write through to the target
        // only when it is a regular file holding our settings.
        const QString target = QFileInfo(path_).canonicalFilePath();
        struct stat st {};
        const bool regular = !target.isEmpty() &&
                             ::stat(QFile::encodeName(target).constData(), &st) == 0 &&
                             S_ISREG(st.st_mode);
        SmallFile::Result r;
        if (regular) r = SmallFile::read(target, maxFileBytes);
        QJsonParseError error{};
        const QJsonDocument doc = r.outcome == SmallFile::Outcome::read
                                      ? QJsonDocument::fromJson(r.bytes, &error)
                                      : QJsonDocument();
        const bool blank = r.outcome == SmallFile::Outcome::read && r.bytes.trimmed().isEmpty();
        const bool ours = blank || (error.error == QJsonParseError::NoError && doc.isObject() &&
                                    looksLikeOurs(doc.object()));
        if (!regular || !ours) {
            writable_ = false;
            const QString what =
                target.isEmpty() ? QStringLiteral("a link to nothing")
                : !regular ? QStringLiteral("a link to %1, which is not a regular file").arg(target)
                           : QStringLiteral("a link to %1, which does not hold settings of ours")
                                 .arg(target);
            tell(QStringLiteral("settings file %1 is %2, so it's never written; changes last until "
                                "the app quits")
                     .arg(path_, what));
            if (regular && r.outcome == SmallFile::Outcome::read && doc.isObject()) {
                // Still read what is ours in it, as a plain file's wrongly typed members are.
                const QJsonObject root = doc.object();
                for (auto it = root.begin(); it != root.end(); ++it)
                    if (auto v = decodeDefaultsValue(*it)) values_.insert(it.key(), *v);
            }
            return;
        }
        target_ = target;
        const QJsonObject root = doc.object();
        for (auto it = root.begin(); it != root.end(); ++it) {
            if (auto v = decodeDefaultsValue(*it))
                values_.insert(it.key(), *v);
            else
                undecoded_.insert(it.key(), *it);
        }
        return;
    }
    if (!S_ISREG(link.st_mode)) {
        // A FIFO would block the open, a device could be anything: neither is read or replaced.
        writable_ = false;
        tell(QStringLiteral("settings file %1 is not a regular file, so it's left alone; changes "
                            "last until the app quits")
                 .arg(path_));
        return;
    }

    const SmallFile::Result r = SmallFile::read(path_, maxFileBytes);
    QJsonObject root;
    QString damage;
    if (r.outcome == SmallFile::Outcome::refused) {
        damage =
            QStringLiteral("is larger than %1 MB or not a regular file").arg(maxFileBytes >> 20);
    } else if (r.outcome == SmallFile::Outcome::absent) {
        damage = QStringLiteral("cannot be read");
    } else if (!r.bytes.trimmed().isEmpty()) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(r.bytes, &error);
        if (error.error != QJsonParseError::NoError) {
            damage = QStringLiteral("is not valid JSON (%1)").arg(error.errorString());
            root = salvage(r.bytes, error.offset);
        } else if (!doc.isObject()) {
            damage = QStringLiteral("does not hold a JSON object");
        } else {
            root = doc.object();
        }
    }
    if (!damage.isEmpty()) {
        keptAside_ = keepAside(path_);
        if (keptAside_.isEmpty()) {
            // Without a copy the next save would be the end of the person's bytes.
            writable_ = false;
            tell(QStringLiteral("settings file %1 %2 and could not be copied aside, so it's left "
                                "alone; changes last until the app quits")
                     .arg(path_, damage));
        } else {
            tell(QStringLiteral("settings file %1 %2; it was kept as %3, and the settings start "
                                "from what could be read")
                     .arg(path_, damage, keptAside_));
        }
    }
    for (auto it = root.begin(); it != root.end(); ++it) {
        // A value this program cannot decode is kept as it was, the rest of the domain loads.
        if (auto v = decodeDefaultsValue(*it)) values_.insert(it.key(), *v);
        else
            undecoded_.insert(it.key(), *it);
    }
}

bool JsonFileDefaults::save() const {
    if (!writable_) return false;
    QJsonObject root = undecoded_;
    for (auto it = values_.begin(); it != values_.end(); ++it) {
        QJsonValue v = encodeDefaultsValue(*it);
        if (!v.isNull()) root.insert(it.key(), v);
    }
    const QFileInfo info(target_);
    if (target_ == path_) {
        QDir().mkpath(info.absolutePath());
        ::chmod(QFile::encodeName(info.absolutePath()).constData(), 0700);
    }
    QSaveFile file(target_);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
    return file.commit();
}

std::optional<QVariant> JsonFileDefaults::object(const QString& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return *it;
}

void JsonFileDefaults::set(const QString& key, const QVariant& value) {
    std::lock_guard lock(mutex_);
    undecoded_.remove(key);
    if (!value.isValid()) values_.remove(key);
    else values_.insert(key, value);
    save();
}

void JsonFileDefaults::remove(const QString& key) {
    std::lock_guard lock(mutex_);
    const bool hadUndecoded = undecoded_.contains(key);
    undecoded_.remove(key);
    if (values_.remove(key) > 0 || hadUndecoded) save();
}

QVariantMap JsonFileDefaults::dictionary() const {
    std::lock_guard lock(mutex_);
    return values_;
}

void JsonFileDefaults::replaceAll(const QVariantMap& all) {
    std::lock_guard lock(mutex_);
    values_ = all;
    undecoded_ = {};
    save();
}

} // namespace platform
