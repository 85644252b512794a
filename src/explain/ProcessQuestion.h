#pragma once
// "What is this process, and can I quit it?" about one row of an app or process list. `facts`
// is what the on-device model is told; `quitAdvice` is a fixed sentence chosen by rule (the
// model is told not to advise on quitting). Every field takes part in equality: the same
// process with another CPU reading is another question with its own answer.

#include "explain/Explanation.h"
#include "record/AppPart.h"
#include "platform/LanguageModel.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <QString>
#include <vector>

struct ProcessRow;

struct ProcessQuestion {
    QString name;                    // the row's shown name (app or process)
    std::optional<QString> bundleID; // the app the process belongs to
    bool viaLauncher = false;        // started from a terminal or editor
    std::optional<QString> origin;   // "system", "simulator" or "user"
    std::optional<QString> dir;      // working folder
    std::optional<QString> tool;     // developer tool its command line matched
    std::optional<QString> package;  // JavaScript package name from the nearest package.json
    std::optional<int64_t> cpu;      // percent of one core
    double gb = 0;
    std::optional<int64_t> processes;
    std::optional<QString> lead; // the heaviest process inside
    std::optional<std::vector<AppPart>> parts;

    bool operator==(const ProcessQuestion&) const = default;

    ProcessQuestion() = default;
    // The question about one row: its title, icon, figures and parts; its place is not used,
    // and without a lead its first member stands in.
    explicit ProcessQuestion(const ProcessRow& row);

    size_t hash() const;

    // What the model is told: one fact a line, the name first and the memory last.
    QString facts() const;
    // Whether and how to quit it, by where it comes from.
    QString quitAdvice() const;

    // The instructions, record type and unavailable texts of the request.
    static QString instructions();
    static platform::LanguageModel::Schema answerSchema();
    static QString unavailableText(platform::LanguageModel::Availability reason);

    // Puts the question to the model: see Explainable.
    static Explanation ask(const ProcessQuestion& q, platform::LanguageModel& model,
                           const std::atomic<bool>& cancelled);
};
