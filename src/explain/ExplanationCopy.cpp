/*
 * Builds the fixed label sets for the two explanation popovers. Only the process set depends on
 * its question, taking its third section from the question's quit advice; the heat set has no
 * third section.
 */
#include "explain/ExplanationCopy.h"

#include "explain/ProcessQuestion.h"

ExplanationCopy ExplanationCopy::process(const ProcessQuestion& question) {
    return {QStringLiteral("What it is"), QStringLiteral("Why it's busy"),
            Extra{QStringLiteral("Can you quit it?"), question.quitAdvice()},
            QStringLiteral("Apple Intelligence, on this Mac. It can be wrong."),
            QStringLiteral("Apple Intelligence isn't sure about this one. Treat it as a guess.")};
}

ExplanationCopy ExplanationCopy::heat() {
    return {QStringLiteral("What's heating it"), QStringLiteral("What you can do"), std::nullopt,
            QStringLiteral("Apple Intelligence, ") + QStringLiteral("on this Mac") +
                QStringLiteral(", from what the Mac reports. It can be wrong."),
            QStringLiteral("Nothing clearly stands out. Treat this as a guess.")};
}
