#pragma once
// The content of an explanation popover: a header that names the subject, then whatever the
// explainer holds for the one question the popover was opened with: the asking row, the
// answer in titled sections with the note on how sure the model was, the text that says why
// the model cannot be used, or a failure line with "Try Again".
//
// The question is asked when the content first comes on screen, on behalf of the content: if
// the content goes away first, the request is dropped and leaves no failure behind. "Try Again"
// belongs to nobody: it runs to its end even when the popover has closed, and the next opening
// shows its result.

#include "explain/Explainer.h"
#include "ui/panel/model/PanelExplainModel.h"

#include <functional>
#include <QWidget>

class PanelButton;
class QVBoxLayout;
class WhileShown;

class PanelExplain : public QWidget {
    Q_OBJECT
public:
    // What the content needs of an explainer for its one question.
    struct Source {
        ExplainerBase* explainer = nullptr; // told of every change of its entries
        std::function<std::optional<Explanation>()> entry;
        std::function<void(QObject* caller)> explain;
        std::function<void()> retry;
    };
    template <Explainable Question>
    static Source sourceFor(Explainer<Question>& explainer, const Question& question);

    // Takes `header` over.
    PanelExplain(Source source, const ExplanationCopy& copy, QWidget* header,
                 QWidget* parent = nullptr);
    ~PanelExplain() override;

    const PanelExplainModel& model() const { return view_; }
    // The retry button of the failure line; null in every other state.
    PanelButton* retryButton() const { return retry_; }

    static constexpr int width = 300;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void build();

    Source source_;
    ExplanationCopy copy_;
    PanelExplainModel view_;
    bool built_ = false;
    bool asked_ = false;
    QVBoxLayout* column_;
    QWidget* state_ = nullptr;
    PanelButton* retry_ = nullptr;
    WhileShown* shown_ = nullptr;
};

template <Explainable Question>
PanelExplain::Source PanelExplain::sourceFor(Explainer<Question>& explainer,
                                             const Question& question) {
    Source s;
    s.explainer = &explainer;
    s.entry = [&explainer, question] { return explainer.answer(question); };
    s.explain = [&explainer, question](QObject* caller) { explainer.explain(question, caller); };
    s.retry = [&explainer, question] { explainer.retry(question); };
    return s;
}
