#pragma once
// The labels an explanation popover puts around an answer: the headings of its two sections,
// an optional third section, and the small note under a sure or an unsure answer.

#include <optional>
#include <QString>

struct ProcessQuestion;

struct ExplanationCopy {
    struct Extra {
        QString title;
        QString body;
        bool operator==(const Extra&) const = default;
    };

    QString whatTitle;
    QString whyTitle;
    std::optional<Extra> extra;
    QString sureNote;
    QString unsureNote;

    bool operator==(const ExplanationCopy&) const = default;

    // The process popover's labels, with the question's quit advice as its third section.
    static ExplanationCopy process(const ProcessQuestion& question);
    // The heat popover's labels.
    static ExplanationCopy heat();
};
