#pragma once
// The on-device language model: whether this system has one at all, whether it can be used now
// (and why not), and one request that fills in a record of a described shape. Every request
// opens a fresh conversation with its own instructions; nothing is carried from one request to
// the next. The prompts name folders and processes of this machine, so a backend runs on the
// machine itself and never sends them to a network service.

#include <atomic>
#include <optional>
#include <QJsonObject>
#include <QString>
#include <vector>

namespace platform {

class LanguageModel {
public:
    // Why the model cannot be used now, or that it can.
    enum class Availability {
        available,
        deviceNotEligible, // this machine cannot run the model at all
        notEnabled,        // the person has not turned the model on
        modelNotReady,     // the model is still being fetched or prepared
        otherReason,
    };

    // One property of the record to generate.
    struct Property {
        enum class Kind { text, optionalText, flag };
        QString name;
        Kind kind = Kind::text;
        QString guide; // what the value should say; empty for none
        bool operator==(const Property&) const = default;
    };

    // The record type to generate: its properties in order. It carries no description.
    struct Schema {
        std::vector<Property> properties;
        bool operator==(const Schema&) const = default;

        // Whether `record` holds every required property with its kind (a text as a string, a
        // flag as a Boolean) and any optional text as a string when present.
        bool conforms(const QJsonObject& record) const;
    };

    struct Request {
        QString instructions;
        QString prompt;
        Schema schema;
        bool includeSchemaInPrompt = true;
        bool operator==(const Request&) const = default;
    };

    virtual ~LanguageModel() = default;

    // Whether the system has the model facility at all. Asked before every other use.
    virtual bool supported() = 0;
    // Whether the default model can be used now.
    virtual Availability availability() = 0;
    // Asks the default model in a fresh conversation with the framework's default generation
    // options, and waits for the generated record: properties by name (texts as strings, flags
    // as Booleans, an optional text left out when absent). Nothing when generation fails. A
    // backend may stop early once `cancelled` is set, and then returns nothing. Any thread;
    // blocks until the model is done.
    virtual std::optional<QJsonObject> respond(const Request& request,
                                               const std::atomic<bool>& cancelled) = 0;

    // The facility the program uses: the Linux backend chosen in platform/linux/Facilities.cpp,
    // unless a test installed another.
    static LanguageModel& current();
    static void install(LanguageModel* model); // nullptr restores the real one; not owned
};

} // namespace platform
