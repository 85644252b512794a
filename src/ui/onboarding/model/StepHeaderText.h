#pragma once
// What the header of an onboarding step shows: an optional symbol above the title, the title
// and the lead text, each shown exactly as given.

#include <optional>
#include <QString>

struct StepHeaderText {
    std::optional<QString> symbol;
    QString title;
    QString lead;
    bool operator==(const StepHeaderText&) const = default;
};
