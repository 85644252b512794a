#pragma once
// "Why is my Mac warm?": a plain-text list of facts about the machine's heat and load, built
// from one status snapshot, which the on-device model turns into a likely cause and one thing
// to do. Two snapshots that give the same facts are one question and share an answer.

#include "explain/Explanation.h"
#include "platform/LanguageModel.h"

#include <atomic>
#include <QString>

struct MachineStatus;

struct HeatQuestion {
    QString facts;

    bool operator==(const HeatQuestion&) const = default;

    HeatQuestion() = default;
    explicit HeatQuestion(QString text) : facts(std::move(text)) {}
    // The facts of a snapshot: one a line, each only when the snapshot has it; the memory
    // pressure line is always there.
    explicit HeatQuestion(const MachineStatus& status);

    size_t hash() const;

    static QString instructions();
    static platform::LanguageModel::Schema answerSchema();
    // The same text for every reason the model cannot be used.
    static QString unavailableText(platform::LanguageModel::Availability reason);

    // Puts the question to the model: see Explainable.
    static Explanation ask(const HeatQuestion& q, platform::LanguageModel& model,
                           const std::atomic<bool>& cancelled);
};
