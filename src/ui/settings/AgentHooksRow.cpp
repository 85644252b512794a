/*
 * A settings row that offers setting up or removing the agents' hooks. The constructor builds a
 * title, a status line, a hint, a button (a PanelButton when compact, a PushButton otherwise) and,
 * unless compact, an explanatory paragraph. `refresh` rebuilds `view_` from the model and the live
 * hook folders, then sets the texts and visibility. The model's hooksChanged signal only calls
 * `request` on the WhileShown helper that was given `refresh`. `showEvent` makes the model reread
 * the agents' settings, and a press calls install or remove according to the action.
 */
#include "ui/settings/AgentHooksRow.h"

#include "app/AppModel.h"
#include "ui/panel/PanelButton.h"
#include "ui/panel/PanelFont.h"
#include "ui/panel/PushButton.h"
#include "ui/settings/SettingsStyle.h"
#include "ui/WhileShown.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

AgentHooksRow::AgentHooksRow(AppModel& model, bool compact, QWidget* parent)
    : QWidget(parent), model_(model), compact_(compact) {
    setObjectName(QStringLiteral("agentHooksRow"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* top = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // `view_` is still default-built here, so the title is set once from it and `refresh` never
    // changes it.
    auto* title = new QLabel(view_.title, this);
    title->setFont(PanelFont::make(13));
    line_ = SettingsStyle::caption(QString(), SettingsModel::Ink::secondary, this);
    line_->setObjectName(QStringLiteral("hooksLine"));
    texts->addWidget(title);
    texts->addWidget(line_);
    hint_ = SettingsStyle::caption(QString(), SettingsModel::Ink::secondary, this);
    hint_->setObjectName(QStringLiteral("hooksHint"));
    texts->addWidget(hint_);
    top->addLayout(texts, 1);
    if (compact_) {
        button_ = new PanelButton(QString(), this);
    } else {
        button_ = new PushButton(QString(), PushButton::Size::regular, this);
    }
    button_->setObjectName(QStringLiteral("hooksButton"));
    // Both button kinds are QAbstractButton, so one connection serves either.
    connect(button_, &QAbstractButton::clicked, this, &AgentHooksRow::pressed);
    top->addWidget(button_, 0, Qt::AlignVCenter);
    column->addLayout(top);

    if (!compact_) {
        paragraph_ = SettingsStyle::caption(AgentHooksRowModel::explanation,
                                            SettingsModel::Ink::secondary, this);
        paragraph_->setObjectName(QStringLiteral("hooksParagraph"));
        column->addWidget(paragraph_);
    }
    // Created only after every label and the button exist, because `refresh` writes to them.
    shown_ = new WhileShown(this, [this] { refresh(); });
    connect(&model_, &AppModel::hooksChanged, this, [this] { shown_->request(); });
    // Fills the row now, since nothing else would run `refresh` before the first change.
    refresh();
}

void AgentHooksRow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A change made by hand in an agent's settings shows as soon as the row is shown again.
    if (!event->spontaneous()) AgentHooksRowModel::reread(model_);
}

void AgentHooksRow::refresh() {
    if (shown_) shown_->upToDate();
    view_ =
        AgentHooksRowModel::of(model_, compact_, AgentHooksRowModel::folders(AgentHooks::live()));
    line_->setText(view_.statusLine);
    hint_->setText(view_.hint.value_or(QString()));
    hint_->setVisible(view_.hint.has_value());
    // With no action the button is hidden and keeps its last text.
    button_->setVisible(view_.action.has_value());
    if (view_.action) {
        button_->setText(AgentHooksRowModel::label(*view_.action));
        button_->setAccessibleName(button_->text());
        // The label's length changes the button's size hint, so the layout is told to ask again.
        button_->updateGeometry();
    }
}

void AgentHooksRow::pressed() {
    // A press without an action does nothing; the button is hidden then anyway.
    if (!view_.action) return;
    // Both run to their end here and store the states read back from the files; a failure has
    // already been logged and shows in the status line.
    if (*view_.action == AgentHooksRowModel::Button::remove)
        model_.removeAgentHooks();
    else
        model_.installAgentHooks();
}
