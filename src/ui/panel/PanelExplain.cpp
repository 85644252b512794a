/*
 * Builds the body of an explanation popover: an optional header, then one state widget built from
 * a PanelExplainModel. Changes from the explainer only call request on a WhileShown helper, which
 * is given refresh as its callback. refresh rebuilds the state widget only when the new model
 * differs from the last one. The question is asked once, on the first show, with this widget as
 * the caller; retry goes straight to the source.
 */
#include "ui/panel/PanelExplain.h"

#include "ui/panel/PanelButton.h"
#include "ui/panel/PanelFont.h"
#include "ui/panel/PanelLabel.h"
#include "ui/panel/PanelParagraph.h"
#include "ui/panel/PanelSpinner.h"
#include "ui/WhileShown.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kPadding = 14;
constexpr int kSpacing = 10;

// One titled section: the title over the body, which wraps onto as many lines as it needs and
// can be selected. The body is the model's text, shown as plain text.
QWidget* section(const PanelExplainModel::Section& s) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* title = new PanelLabel(s.title, 10.5, FontWeight::semibold);
    title->setColor(PaletteColor::moonText);
    column->addWidget(title);
    auto* body = new QLabel(s.body);
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    body->setFont(PanelFont::make(12));
    body->setContentsMargins(0, 0, 0, 0);
    column->addWidget(body);
    return box;
}

} // namespace

PanelExplain::PanelExplain(Source source, const ExplanationCopy& copy, QWidget* header,
                           QWidget* parent)
    : QWidget(parent), source_(std::move(source)), copy_(copy) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column_->setSpacing(kSpacing);
    // With a fixed-size constraint the popover takes its layout's size hint, so it resizes
    // whenever build swaps the state widget.
    column_->setSizeConstraint(QLayout::SetFixedSize);
    if (header) {
        header->setParent(this);
        // The content width is 300 - 2 * 14 = 272 points, the same width the state widget gets.
        header->setFixedWidth(width - 2 * kPadding);
        column_->addWidget(header);
    }
    shown_ = new WhileShown(this, [this] { refresh(); });
    if (source_.explainer)
        connect(source_.explainer, &ExplainerBase::answersChanged, this,
                [this] { shown_->request(); });
    refresh();
}

PanelExplain::~PanelExplain() {
    // Going away drops the request made on this content's behalf, and the explainer announces
    // that while this object is half gone: it must not be told any more.
    if (source_.explainer) disconnect(source_.explainer, nullptr, this, nullptr);
}

void PanelExplain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // asked_ limits the question to the first show; later shows of the same content do not ask
    // again.
    if (asked_) return;
    asked_ = true;
    if (source_.explain) source_.explain(this);
}

void PanelExplain::refresh() {
    // The pending request is marked as served before the entry is read, so a change that arrives
    // during the rebuild requests again.
    shown_->upToDate();
    const PanelExplainModel next =
        PanelExplainModel::make(source_.entry ? source_.entry() : std::nullopt, copy_);
    // built_ forces the first build even when the new model equals the default-constructed view_.
    if (built_ && next == view_) return;
    view_ = next;
    built_ = true;
    build();
}

void PanelExplain::build() {
    // The old state may hold the retry button being pressed right now.
    if (state_) {
        // The old state is hidden at once but only deleted later, so a retry click handler still
        // running on it does not run on a deleted widget.
        state_->hide();
        state_->deleteLater();
    }
    // retry_ is cleared here and set only in the failed case, so retryButton is null in every
    // other state.
    retry_ = nullptr;
    state_ = new QWidget(this);
    state_->setFixedWidth(width - 2 * kPadding);
    auto* rows = new QVBoxLayout(state_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(kSpacing);
    const PanelExplainModel& m = view_;
    switch (m.state) {
    case PanelExplainModel::State::asking: {
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        line->addWidget(new PanelSpinner(14), 0, Qt::AlignVCenter);
        auto* text = new PanelLabel(m.askingText, 12);
        text->setColor(PaletteColor::moonText);
        line->addWidget(text, 1, Qt::AlignVCenter);
        rows->addLayout(line);
        break;
    }
    case PanelExplainModel::State::answer: {
        for (const auto& s : m.sections)
            rows->addWidget(section(s));
        auto* note = new PanelParagraph(m.note, 10.5);
        note->setColor(m.noteColor);
        rows->addWidget(note);
        break;
    }
    case PanelExplainModel::State::unavailable: {
        auto* message = new PanelParagraph(m.message, 12);
        message->setColor(PaletteColor::moonText);
        rows->addWidget(message);
        break;
    }
    case PanelExplainModel::State::failed: {
        auto* line = new QHBoxLayout;
        auto* text = new PanelLabel(m.failedText, 12);
        text->setColor(PaletteColor::moonText);
        line->addWidget(text, 0, Qt::AlignVCenter);
        line->addStretch(1);
        retry_ = new PanelButton(m.retryLabel);
        line->addWidget(retry_, 0, Qt::AlignVCenter);
        rows->addLayout(line);
        connect(retry_, &PanelButton::clicked, this, [this] {
            // A source without a retry function makes the button do nothing.
            if (source_.retry) source_.retry();
        });
        break;
    }
    }
    // The new state is appended below the header; the old one has already left the layout through
    // hide and deleteLater.
    column_->addWidget(state_);
    // A child added to a widget that is already visible stays hidden until shown; while the
    // popover is hidden, the child appears with it.
    if (isVisible()) state_->show();
}
