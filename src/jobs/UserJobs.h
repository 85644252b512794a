#pragma once
// The stored form of a job a person would define: a folder with a quiet time, a process by
// name, or a command line. Nothing creates or reads these yet; they only have a JSON form.

#include <optional>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <variant>

struct UserJobSpec {
    struct Folder {
        QString path;
        double quiet = 0; // seconds
        bool operator==(const Folder&) const = default;
    };
    struct Process {
        QString name;
        bool operator==(const Process&) const = default;
    };
    struct Run {
        QStringList command;
        bool operator==(const Run&) const = default;
    };

    std::variant<Folder, Process, Run> spec;

    bool operator==(const UserJobSpec&) const = default;

    // One member named after the case, holding the payload's fields.
    QJsonObject toJson() const;
    // Exactly one of "folder", "process" and "run" must be present (other members are
    // ignored); otherwise `error` gets "Invalid number of keys found, expected one.". A
    // missing or mistyped payload field fails naming its path.
    static std::optional<UserJobSpec> fromJson(const QJsonObject& json, QString* error = nullptr);
};
