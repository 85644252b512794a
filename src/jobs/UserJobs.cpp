/*
 * Converts a user job spec to and from JSON with one member named after its case: "folder",
 * "process" or "run". `fromJson` first demands exactly one case key, then reads that case's
 * payload through `field`. `field` checks each member's presence and JSON type, and on failure
 * writes a message naming the path through `fail`.
 */
#include "jobs/UserJobs.h"

#include <QJsonArray>

namespace {

const QString kFolder = QStringLiteral("folder");
const QString kProcess = QStringLiteral("process");
const QString kRun = QStringLiteral("run");

// A null `error` drops the message; callers then see only the empty result.
void fail(QString* error, const QString& text) {
    if (error) *error = text;
}

// Reads one member of a payload; on a missing or mistyped member, says which and where.
std::optional<QJsonValue> field(const QJsonObject& payload, const QString& outer,
                                const QString& key, QJsonValue::Type type, const QString& typeName,
                                QString* error) {
    // Gives paths such as "folder.path" or "process.name".
    const QString where = outer + u'.' + key;
    if (!payload.contains(key)) {
        fail(error, QStringLiteral("No value associated with key \"%1\" at %2.").arg(key, where));
        return std::nullopt;
    }
    const QJsonValue value = payload.value(key);
    // The type must match exactly: a numeric "path" fails with "Expected to decode a string at
    // folder.path.".
    if (value.type() != type) {
        fail(error, QStringLiteral("Expected to decode %1 at %2.").arg(typeName, where));
        return std::nullopt;
    }
    return value;
}

} // namespace

QJsonObject UserJobSpec::toJson() const {
    struct Encode {
        QJsonObject operator()(const Folder& f) const {
            return {{kFolder, QJsonObject{{QStringLiteral("path"), f.path},
                                          {QStringLiteral("quiet"), f.quiet}}}};
        }
        QJsonObject operator()(const Process& p) const {
            return {{kProcess, QJsonObject{{QStringLiteral("name"), p.name}}}};
        }
        QJsonObject operator()(const Run& r) const {
            return {{kRun, QJsonObject{{QStringLiteral("command"),
                                        QJsonArray::fromStringList(r.command)}}}};
        }
    };
    return std::visit(Encode{}, spec);
}

std::optional<UserJobSpec> UserJobSpec::fromJson(const QJsonObject& json, QString* error) {
    // Example: {"folder":…, "run":…} counts 2 and {} counts 0; both fail here.
    const int present =
        int(json.contains(kFolder)) + int(json.contains(kProcess)) + int(json.contains(kRun));
    if (present != 1) {
        fail(error, QStringLiteral("Invalid number of keys found, expected one."));
        return std::nullopt;
    }
    // Exactly one key is present, so the order of these checks picks that one.
    const QString outer = json.contains(kFolder)    ? kFolder
                          : json.contains(kProcess) ? kProcess
                                                    : kRun;
    const QJsonValue member = json.value(outer);
    if (!member.isObject()) {
        fail(error, QStringLiteral("Expected to decode a dictionary at %1.").arg(outer));
        return std::nullopt;
    }
    const QJsonObject payload = member.toObject();

    if (outer == kFolder) {
        const auto path = field(payload, outer, QStringLiteral("path"), QJsonValue::String,
                                QStringLiteral("a string"), error);
        if (!path) return std::nullopt;
        const auto quiet = field(payload, outer, QStringLiteral("quiet"), QJsonValue::Double,
                                 QStringLiteral("a number"), error);
        if (!quiet) return std::nullopt;
        return UserJobSpec{Folder{path->toString(), quiet->toDouble()}};
    }
    if (outer == kProcess) {
        const auto name = field(payload, outer, QStringLiteral("name"), QJsonValue::String,
                                QStringLiteral("a string"), error);
        if (!name) return std::nullopt;
        return UserJobSpec{Process{name->toString()}};
    }
    // Only "run" remains at this point.
    const auto command = field(payload, outer, QStringLiteral("command"), QJsonValue::Array,
                               QStringLiteral("an array"), error);
    if (!command) return std::nullopt;
    QStringList words;
    const QJsonArray list = command->toArray();
    // The first non-string element fails with its index: ["ls", 3] reports run.command[1]. An
    // empty array gives an empty command.
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (!list.at(i).isString()) {
            fail(error, QStringLiteral("Expected to decode a string at run.command[%1].").arg(i));
            return std::nullopt;
        }
        words << list.at(i).toString();
    }
    return UserJobSpec{Run{words}};
}
