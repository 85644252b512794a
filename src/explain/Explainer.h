#pragma once
// The answers to one kind of question, each asked of the on-device model at most once at a
// time. An answer or an unavailable text stays until the question is retried; a failed
// question is asked again the next time it is explained. Nothing expires and there is no size
// limit: the answers live as long as the explainer. Main thread only; observers learn of every
// change through `answersChanged`.

#include "explain/Explainable.h"
#include "explain/ExplainerBase.h"

#include <optional>
#include <unordered_map>
#include <unordered_set>

template <Explainable Question> class Explainer : public ExplainerBase {
public:
    struct Hash {
        size_t operator()(const Question& q) const { return q.hash(); }
    };
    using Answers = std::unordered_map<Question, Explanation, Hash>;

    using ExplainerBase::ExplainerBase;

    // The latest result per question.
    const Answers& answers() const { return answers_; }
    std::optional<Explanation> answer(const Question& q) const {
        const auto it = answers_.find(q);
        if (it == answers_.end()) return std::nullopt;
        return it->second;
    }
    // Whether a model request for `q` runs now.
    bool inFlight(const Question& q) const { return inFlight_.count(q) > 0; }

    // Asks `q` unless its result is settled or a request for it runs already. `caller` is the
    // view that asks: when it is destroyed before the answer comes, the request is abandoned
    // and leaves no entry behind, so the next view asks afresh.
    void explain(const Question& q, QObject* caller = nullptr) {
        if (const auto it = answers_.find(q); it != answers_.end()) {
            if (it->second.isSettled()) return;
            if (it->second.isThinking() && inFlight(q)) return;
        }
        store(q, Explanation::thinking());
        if (!platform::LanguageModel::current().supported()) {
            store(q, Explanation::unavailable(unsupportedText()));
            return;
        }
        inFlight_.insert(q);
        request(
            [q](platform::LanguageModel& model, const std::atomic<bool>& cancelled) {
                return Question::ask(q, model, cancelled);
            },
            caller,
            [this, q](const Explanation& result, bool callerGone) {
                if (callerGone && result.isFailed()) {
                    if (answers_.erase(q)) emit answersChanged();
                } else {
                    store(q, result);
                }
                inFlight_.erase(q);
            });
    }

    // Forgets the result of `q` and asks again, also while a request for it runs (each
    // request then stores its result when it ends, the later one last). A retry belongs to no
    // view: it runs to its end when the view that started it closes.
    void retry(const Question& q) {
        if (answers_.erase(q)) emit answersChanged();
        explain(q);
    }

private:
    void store(const Question& q, const Explanation& e) {
        auto [it, inserted] = answers_.try_emplace(q, e);
        if (!inserted) {
            if (it->second == e) return;
            it->second = e;
        }
        emit answersChanged();
    }

    Answers answers_;
    std::unordered_set<Question, Hash> inFlight_;
};
