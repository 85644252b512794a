#pragma once
// What the panel shows for one question put to the on-device model: the model's two texts and
// whether it claims certainty, why the model cannot be used now, that a request is under way,
// or that the request ended without an answer.

#include <QString>
#include <variant>

struct Explanation {
    struct Answer {
        QString what;
        QString why;
        bool sure = false;
        bool operator==(const Answer&) const = default;
    };
    // The model cannot be used on this machine now; the text says why and is shown unchanged.
    struct Unavailable {
        QString text;
        bool operator==(const Unavailable&) const = default;
    };
    struct Thinking {
        bool operator==(const Thinking&) const = default;
    };
    // The model reported an error, the time limit passed, or nothing came back.
    struct Failed {
        bool operator==(const Failed&) const = default;
    };
    using Value = std::variant<Answer, Unavailable, Thinking, Failed>;

    Value value = Failed{};

    bool operator==(const Explanation&) const = default;

    static Explanation answer(const QString& what, const QString& why, bool sure) {
        return {Answer{what, why, sure}};
    }
    static Explanation unavailable(const QString& text) { return {Unavailable{text}}; }
    static Explanation thinking() { return {Thinking{}}; }
    static Explanation failed() { return {Failed{}}; }

    const Answer* asAnswer() const { return std::get_if<Answer>(&value); }
    const Unavailable* asUnavailable() const { return std::get_if<Unavailable>(&value); }
    bool isThinking() const { return std::holds_alternative<Thinking>(value); }
    bool isFailed() const { return std::holds_alternative<Failed>(value); }
    // An answer or an unavailable text: it stands until the question is retried.
    bool isSettled() const { return asAnswer() || asUnavailable(); }
};
