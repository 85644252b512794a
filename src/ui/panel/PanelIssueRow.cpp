/*
 * Builds one setup-issue row from its model, in either the panel form or the settings form, and
 * turns its buttons into signals that carry the action or the issue kind. attach connects those
 * signals to the application model's setup checks; until attach is called, pressing a button only
 * emits the signal.
 */
#include "ui/panel/PanelIssueRow.h"

#include "app/AppModel.h"
#include "app/SetupChecks.h"
#include "ui/panel/PanelButton.h"
#include "ui/panel/PanelLabel.h"
#include "ui/panel/PanelParagraph.h"
#include "ui/panel/SymbolButton.h"
#include "ui/panel/SymbolView.h"
#include "ui/panel/Theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

PanelIssueRow::PanelIssueRow(const PanelIssueRowModel& model, QWidget* parent, Form form)
    : QWidget(parent), view_(model) {
    const bool inForm = form == Form::settings;
    row_ = new QHBoxLayout(this);
    // The panel form pads 10 on every side; the settings form has no padding of its own.
    const int pad = inForm ? 0 : 10;
    row_->setContentsMargins(pad, pad, pad, pad);
    row_->setSpacing(8);

    // The symbol in an 18-wide column, one point below the top of the texts.
    auto* iconColumn = new QWidget(this);
    iconColumn->setFixedWidth(18);
    auto* iconLayout = new QVBoxLayout(iconColumn);
    iconLayout->setContentsMargins(0, 1, 0, 0);
    auto* icon = new SymbolView(model.symbol, 12, iconColumn);
    icon->setColor(model.symbolColor);
    iconLayout->addWidget(icon, 0, Qt::AlignHCenter | Qt::AlignTop);
    row_->addWidget(iconColumn, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    auto* title = inForm ? new PanelParagraph(model.title, 13, FontWeight::regular, this)
                         : new PanelParagraph(model.title, 12, FontWeight::medium, this);
    texts->addWidget(title);
    auto* detail = new PanelParagraph(model.detail, 11, FontWeight::regular, this);
    if (inForm)
        detail->setPrimaryOpacity(Theme::secondaryOpacity);
    else
        detail->setColor(PaletteColor::moonText);
    texts->addWidget(detail);
    row_->addLayout(texts, 1);
    // The fix button appears only when the model has both a label and an action.
    if (model.actionLabel && model.action) {
        action_ = new PanelButton(*model.actionLabel, this);
        if (inForm) {
            row_->addWidget(action_, 0, Qt::AlignTop);
        } else {
            texts->addSpacing(4);
            texts->addWidget(action_, 0, Qt::AlignLeft);
        }
        // The action and the kind are captured by value, so each signal carries the values the row
        // was built with.
        const SetupIssue::Action action = *model.action;
        connect(action_, &PanelButton::clicked, this,
                [this, action] { emit actionPressed(action); });
    }
    if (!inForm) row_->addSpacing(4);
    // Recorded after the texts, the fix button and the spacing but before the dismiss button, so
    // setTrailing inserts just before dismiss, or at the end when there is no dismiss button.
    trailingIndex_ = row_->count();

    if (model.dismissible) {
        dismiss_ = new SymbolButton(QStringLiteral("xmark"), 10, model.dismissHelp, this);
        dismiss_->setColor(PaletteColor::moonText);
        row_->addWidget(dismiss_, 0, Qt::AlignTop);
        const SetupIssue::Kind kind = model.kind;
        connect(dismiss_, &SymbolButton::clicked, this,
                [this, kind] { emit dismissPressed(kind); });
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

void PanelIssueRow::setTrailing(QWidget* trailing) {
    // A null widget is ignored.
    if (!trailing) return;
    // Every call inserts at the same index, so a later trailing widget lands before the earlier
    // ones.
    row_->insertWidget(trailingIndex_, trailing, 0, Qt::AlignTop);
}

void PanelIssueRow::attach(AppModel& app) {
    AppModel* model = &app;
    connect(this, &PanelIssueRow::actionPressed, this, [this, model](const SetupIssue::Action& a) {
        // The callback handed to perform is how a fix that needs the settings window reaches
        // settingsRequested.
        model->setup().perform(a, *model, [this] { emit settingsRequested(); });
    });
    connect(this, &PanelIssueRow::dismissPressed, this,
            [model](SetupIssue::Kind kind) { model->setup().dismiss(kind); });
}
