#pragma once
// What an explanation popover shows under its header for the explainer's entry of its
// question: the asking row (also while there is no entry yet), the answer in titled sections
// with the sure or unsure note, the text that says why the model cannot be used, or the
// failure line with its retry button.

#include "explain/Explanation.h"
#include "explain/ExplanationCopy.h"
#include "ui/panel/model/PaletteColor.h"

#include <optional>
#include <QString>
#include <vector>

struct PanelExplainModel {
    enum class State { asking, answer, unavailable, failed };

    struct Section {
        QString title;
        QString body;
        bool operator==(const Section&) const = default;
    };

    State state = State::asking;
    QString askingText = QStringLiteral("Asking Apple Intelligence\u2026");
    std::vector<Section> sections; // answer: what, why and the copy's extra section
    QString note;                  // answer: the sure or the unsure note
    PaletteColor noteColor = PaletteColor::moonText;
    QString message; // unavailable: why, shown as it stands
    QString failedText = QStringLiteral("Apple Intelligence didn't answer.");
    QString retryLabel = QStringLiteral("Try Again");

    bool operator==(const PanelExplainModel&) const = default;

    static PanelExplainModel make(const std::optional<Explanation>& entry,
                                  const ExplanationCopy& copy);
};
