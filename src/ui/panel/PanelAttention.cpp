/*
 * Builds and drives the attention card from its view model. The constructor lays out the diagnosis
 * card once and keeps it, only showing or hiding it, while the issue card is rebuilt whenever the
 * issue, its "+n" or the choice of card changes. attach wires the diagnosis engine's signals and
 * the setup checks to request on a WhileShown made with refresh as its action, and ties Dismiss to
 * the engine. refresh reads the engine's name and sentence, the snapshot's cause and the current
 * issue into a new model for setModel.
 */
#include "ui/panel/PanelAttention.h"

#include "app/AppModel.h"
#include "explain/DiagnosisEngine.h"
#include "ui/panel/PanelCard.h"
#include "ui/panel/PanelIssueRow.h"
#include "ui/panel/model/PanelIssueRowModel.h"
#include "ui/panel/PanelLabel.h"
#include "ui/panel/PanelLink.h"
#include "ui/panel/SymbolButton.h"
#include "ui/panel/SymbolView.h"
#include "ui/panel/ToolLogo.h"
#include "ui/WhileShown.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
constexpr qreal kRadius = 10;
constexpr int kPadding = 10;
constexpr int kSpacing = 8;
constexpr int kMinGap = 4;
} // namespace

PanelAttention::PanelAttention(QWidget* parent) : PanelCollapsible(parent) {
    // The diagnosis card: logo or hourglass, the sentence, "+n" and Dismiss, top-aligned.
    auto* body = new QWidget;
    logo_ = new ToolLogo(QString(), 18);
    // Symbol and colour come once from the default model; setModel later only shows or hides the
    // hourglass.
    hourglass_ = new SymbolView(view_.symbol, 13);
    hourglass_->setColor(view_.symbolColor);
    sentence_ = new PanelLabel(QString(), 12);
    sentence_->setWordWrap(true);
    // An empty More gives the link no text yet; setModel fills it whenever the model has a "+n".
    diagnosisMore_ = makeMore({});
    dismiss_ = new SymbolButton(view_.dismissSymbol, 10, view_.dismissHelp);
    dismiss_->setColor(PaletteColor::moonText);
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    row->setSpacing(kSpacing);
    row->addWidget(logo_, 0, Qt::AlignTop);
    row->addWidget(hourglass_, 0, Qt::AlignTop);
    row->addWidget(sentence_, 1, Qt::AlignTop);
    row->addSpacing(kMinGap);
    row->addWidget(diagnosisMore_, 0, Qt::AlignTop);
    row->addWidget(dismiss_, 0, Qt::AlignTop);
    diagnosisCard_ = new PanelCard(body, kRadius);

    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    column_->addWidget(diagnosisCard_);
    // The height its sentence needs at the width it gets: a fixed policy would hold the card to
    // its one-line hint and cut the sentence.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    connect(dismiss_, &SymbolButton::clicked, this, &PanelAttention::dismissPressed);
    // Applies the default model so visibility matches it from the start.
    setModel(view_);
}

PanelLink* PanelAttention::makeMore(const PanelAttentionModel::More& more) {
    auto* link = new PanelLink(more.text, 11, FontWeight::medium, PaletteColor::moonText);
    link->setToolTip(more.help);
    // Every "+n" link, on either card, asks for the Mac tab.
    connect(link, &PanelLink::clicked, this, [this] { emit tabPicked(PanelTab::mac); });
    return link;
}

PanelLink* PanelAttention::moreLink() const {
    switch (view_.card) {
    case PanelAttentionModel::Card::diagnosis:
        // The diagnosis link always exists, so the model's more decides; the issue link is null
        // whenever there is no "+n".
        return view_.more ? diagnosisMore_ : nullptr;
    case PanelAttentionModel::Card::issue:
        return issueMore_;
    case PanelAttentionModel::Card::none:
        break;
    }
    return nullptr;
}

void PanelAttention::setModel(const PanelAttentionModel& model) {
    using Card = PanelAttentionModel::Card;
    // Compared with the previous model, so this runs before view_ is replaced.
    const bool issueChanged = model.issue != view_.issue || model.more != view_.more ||
                              (model.card == Card::issue) != (view_.card == Card::issue);
    view_ = model;

    diagnosisCard_->setVisible(model.card == Card::diagnosis);
    logo_->setVisible(model.logoKind.has_value());
    logo_->setKind(model.logoKind.value_or(QString()));
    hourglass_->setVisible(!model.logoKind);
    sentence_->setText(model.sentence);
    diagnosisMore_->setVisible(model.more.has_value());
    if (model.more) {
        diagnosisMore_->setText(model.more->text);
        diagnosisMore_->setToolTip(model.more->help);
    }

    // The issue row is made for one issue; another issue gets a new row.
    if (issueChanged || !issueRow_ != !(model.card == Card::issue)) {
        if (issueCard_) {
            issueCard_->hide();
            // Hidden at once, deleted later from the event loop, so the old card is not destroyed
            // while a call into it may still be running.
            issueCard_->deleteLater();
        }
        issueCard_ = nullptr;
        issueRow_ = nullptr;
        issueMore_ = nullptr;
        // Card::issue without an issue leaves no row and no issue card.
        if (model.card == Card::issue && model.issue) {
            issueRow_ = new PanelIssueRow(PanelIssueRowModel::make(*model.issue));
            if (model.more) {
                issueMore_ = makeMore(*model.more);
                issueRow_->setTrailing(issueMore_);
            }
            // A row made after attach is attached here; one made before attach is attached in
            // attach itself.
            if (app_) issueRow_->attach(*app_);
            connect(issueRow_, &PanelIssueRow::settingsRequested, this,
                    &PanelAttention::settingsRequested);
            issueCard_ = new PanelCard(issueRow_, kRadius);
            column_->addWidget(issueCard_);
        }
    }
    // Empty exactly when the card is none; updateGeometry makes the layout ask again for the
    // height-for-width.
    setEmpty(model.card == Card::none);
    updateGeometry();
}

void PanelAttention::setStatus(const std::optional<MachineStatus>& status) {
    status_ = status;
    refresh();
}

void PanelAttention::attach(AppModel& app) {
    // Uses the model's own diagnosis engine.
    attach(app, app.diagnosis());
}

void PanelAttention::attach(AppModel& app, DiagnosisEngine& diagnosis) {
    app_ = &app;
    diagnosis_ = &diagnosis;
    // Empty, the card hides itself: the place it sits in says whether it is seen.
    shown_ = new WhileShown(this, [this] { refresh(); }, WhileShown::Place::parent);
    for (auto signal :
         {&DiagnosisEngine::activeNameChanged, &DiagnosisEngine::activeSentenceChanged})
        connect(&diagnosis, signal, this, [this] { shown_->request(); });
    PanelIssueRowModel::observe(app, this, [this] { shown_->request(); });
    // Before attach, Dismiss emits dismissPressed and nothing acts on it.
    connect(this, &PanelAttention::dismissPressed, this, [this] { diagnosis_->dismiss(); });
    if (issueRow_) issueRow_->attach(app);
    refresh();
}

void PanelAttention::refresh() {
    if (!app_ || !diagnosis_) return;
    shown_->upToDate();
    // No snapshot yet means no cause for the logo.
    const std::optional<CauseInfo> cause = status_ ? status_->cause : std::nullopt;
    setModel(PanelAttentionModel::make(diagnosis_->activeName(), diagnosis_->activeSentence(),
                                       cause, PanelIssueRowModel::current(*app_)));
}
