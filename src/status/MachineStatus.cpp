/*
 * Adds JSON text conversion to MachineStatus on top of its generated object codec, plus small
 * derived views. encode and decode wrap toJson and fromJson with QJsonDocument. The reading
 * helpers pass the snapshot's own fields to the shared Readings rules, so every reader of a
 * snapshot judges it the same way.
 */
#include "status/MachineStatus.h"

#include "status/WireCodec.h"

// Each nested record gets its own codec expansion, inner records first.
TOLVENOR_WIRE_CODEC(MachineStatus::RAM::Proc)
TOLVENOR_WIRE_CODEC(MachineStatus::RAM)
TOLVENOR_WIRE_CODEC(MachineStatus::Battery)
TOLVENOR_WIRE_CODEC(MachineStatus)

std::optional<QByteArray> MachineStatus::encode(QJsonDocument::JsonFormat format,
                                                QString* error) const {
    const std::optional<QJsonObject> object = toJson(error);
    // If the object conversion fails, nothing is encoded; any message is the one toJson wrote to
    // error.
    if (!object) return std::nullopt;
    return QJsonDocument(*object).toJson(format);
}

std::optional<MachineStatus> MachineStatus::decode(const QByteArray& json, QString* error) {
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parse);
    // A parse failure is reported as "not JSON: " followed by Qt's message, and only when the
    // caller gave an error pointer.
    if (parse.error != QJsonParseError::NoError) {
        if (error) *error = QStringLiteral("not JSON: ") + parse.errorString();
        return std::nullopt;
    }
    // A top level that parses but is not an object, such as an array, is passed on as an empty
    // QJsonValue, leaving fromJson to judge it.
    return fromJson(document.isObject() ? QJsonValue(document.object()) : QJsonValue(), error);
}

Reading MachineStatus::cpuReading() const {
    return Readings::cpu(cpuHistory);
}

Reading MachineStatus::heatReading() const {
    return Readings::heat(thermal, temp);
}

Reading MachineStatus::swapReading() const {
    return Readings::swap(memoryCritical, ram.pressure, ram.total, load, swapUsed);
}

// Uses the current UTC time. The overload that takes now gives the same answer for a fixed moment.
bool MachineStatus::isSilent() const {
    return isSilent(QDateTime::currentDateTimeUtc());
}

bool MachineStatus::isSilent(const QDateTime& now) const {
    return Readings::isSilent(ts, now);
}
