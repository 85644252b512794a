/*
 * Builds the stay-awake card and keeps it in step with the awake services. The constructor lays
 * out the child widgets inside a rounded card and turns their events into this widget's own
 * signals. `setModel` only pushes a view model into those children. `attach` links the signals to
 * the application model and engine, and makes awake-state changes ask for a refresh through
 * `WhileShown`. `refresh` then rebuilds the view model from the current awake state. Before
 * `attach`, the signals reach nothing and `refresh` reads nothing.
 */
#include "ui/panel/StayAwakeControls.h"

#include "app/AppModel.h"
#include "awake/AwakeEngine.h"
#include "ui/panel/model/AwakeState.h"
#include "ui/panel/PanelButton.h"
#include "ui/panel/PanelCard.h"
#include "ui/panel/PanelLabel.h"
#include "ui/panel/PanelParagraph.h"
#include "ui/panel/SegmentedControl.h"
#include "ui/panel/SwitchControl.h"
#include "ui/WhileShown.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
constexpr int kPadding = 12;
constexpr int kSpacing = 10;
constexpr qreal kRadius = 10;
} // namespace

StayAwakeControls::StayAwakeControls(QWidget* parent) : QWidget(parent) {
    // A default model is used here only for its fixed texts; the live values come later through
    // `setModel`.
    const StayAwakeModel texts;
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kSpacing);

    modes_ = new SegmentedControl(texts.modeLabel, texts.modes);
    column->addWidget(modes_);

    summary_ = new PanelLabel(QString(), 11);
    summary_->setColor(PaletteColor::moonText);
    column->addWidget(summary_);

    caption_ = new PanelLabel(texts.caption, 12);
    caption_->setColor(PaletteColor::moonText);
    column->addSpacing(2);
    column->addWidget(caption_);

    auto* durationRow = new QHBoxLayout;
    durationRow->setSpacing(6);
    for (const auto& d : StayAwakeModel::durations()) {
        auto* button = new PanelButton(d.label);
        // Equal shares of the card's width, whatever the labels' lengths.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        durationRow->addWidget(button, 1, Qt::AlignVCenter);
        // A duration with no seconds value is reported as 0.
        const double seconds = d.seconds.value_or(0);
        connect(button, &PanelButton::clicked, this,
                [this, seconds] { emit durationPicked(seconds); });
        durations_.push_back(button);
    }
    column->addLayout(durationRow);

    lidRow_ = new QWidget;
    lidText_ = new PanelLabel(texts.lidText, 12, FontWeight::regular, lidRow_);
    // The switch gets the lid text only as its accessible name; the visible text is the label
    // beside it.
    lidSwitch_ = new SwitchControl(texts.lidText, lidRow_);
    lidSwitch_->setTint(PaletteColor::glow);
    setUp_ = new PanelButton(texts.setUpLabel, lidRow_);
    setUp_->setToolTip(texts.setUpHelp);
    auto* lid = new QHBoxLayout(lidRow_);
    lid->setContentsMargins(0, 0, 0, 0);
    lid->addWidget(lidText_, 0, Qt::AlignVCenter);
    lid->addStretch(1);
    lid->addWidget(lidSwitch_, 0, Qt::AlignVCenter);
    lid->addWidget(setUp_, 0, Qt::AlignVCenter);
    column->addWidget(lidRow_);
    lidNote_ = new PanelParagraph(QString(), 11, FontWeight::regular);
    lidNote_->setColor(PaletteColor::alert);
    // Stays hidden until a model brings a note.
    lidNote_->setVisible(false);
    column->addWidget(lidNote_);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The outer layout has no margins, so the card fills this widget edge to edge.
    outer->addWidget(new PanelCard(body, kRadius));

    connect(modes_, &SegmentedControl::picked, this, &StayAwakeControls::modePicked);
    connect(lidSwitch_, &SwitchControl::flipped, this, &StayAwakeControls::lidFlipped);
    connect(setUp_, &PanelButton::clicked, this, &StayAwakeControls::setUpPressed);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Applies the default model so that the lid row, switch, button and note start out shown or
    // hidden as that model says, even before `attach`.
    setModel(view_);
}

void StayAwakeControls::setModel(const StayAwakeModel& model) {
    view_ = model;
    modes_->setSelected(model.mode);
    summary_->setText(model.summary);
    const bool lidShown = model.lidRow != StayAwakeModel::LidRow::none;
    const bool isSwitch = model.lidRow == StayAwakeModel::LidRow::lidSwitch;
    // `none` hides the whole row; otherwise exactly one of the switch and the set-up button is
    // shown.
    lidRow_->setVisible(lidShown);
    lidSwitch_->setVisible(isSwitch);
    setUp_->setVisible(model.lidRow == StayAwakeModel::LidRow::setUp);
    // The switch row's text is in the default colour; the set-up row's is muted.
    lidText_->setColor(isSwitch ? std::nullopt : std::optional(PaletteColor::moonText));
    lidSwitch_->setOn(model.lidOn);
    lidNote_->setVisible(model.lidNote.has_value());
    // Without a note the old text stays in place but hidden, and the next note overwrites it.
    if (model.lidNote) lidNote_->setText(*model.lidNote);
}

void StayAwakeControls::attach(AppModel& app) {
    app_ = &app;
    // Changes in the awake state only ask `shown_` for a refresh; `refresh` itself is the callback
    // that rereads the state.
    shown_ = new WhileShown(this, [this] { refresh(); });
    AwakeState::observe(app, this, [this] { shown_->request(); });
    // These links are made here and not in the constructor, because every handler needs `app_`.
    connect(this, &StayAwakeControls::modePicked, this, &StayAwakeControls::pickMode);
    connect(this, &StayAwakeControls::durationPicked, this,
            [this](double seconds) { app_->engine().startManual(seconds); });
    connect(this, &StayAwakeControls::lidFlipped, this,
            [this](bool on) { app_->engine().setLidOverride(on); });
    connect(this, &StayAwakeControls::setUpPressed, this,
            [this] { app_->engine().installLidSupport(); });
    // Reads the current state once, so the card is right without waiting for the first change.
    refresh();
}

void StayAwakeControls::refresh() {
    // Marks the pending request as served before reading, so a change during the read can ask
    // again.
    if (shown_) shown_->upToDate();
    if (app_) setModel(StayAwakeModel::make(AwakeState::read(*app_)));
}

void StayAwakeControls::pickMode(int mode) {
    switch (mode) {
    case StayAwakeModel::off:
        // Off and "while agents run" only switch agent-driven waking; "always" starts a hold with
        // no end. Indices outside these three are ignored.
        app_->setAwake(false);
        break;
    case StayAwakeModel::whileAgentsRun:
        app_->setAwake(true);
        break;
    // A hold until turned off; agent watching stays as it is.
    case StayAwakeModel::always:
        app_->engine().startManual(std::nullopt);
        break;
    default:
        break;
    }
}
