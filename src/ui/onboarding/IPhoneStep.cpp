/*
 * Builds the iPhone step: a header, a QR code of the iPhone app's link beside Copy Link and share
 * buttons, a note, and a status line. The view is an IPhoneStepModel built from the phone link,
 * the setup issues and whether the link was copied, which IPhoneStepState records. Copy goes
 * through writer_ and share through sender_, and both can be replaced. A change in the state
 * triggers refresh. refresh updates the copy button every time, but rebuilds the status line only
 * when that line's key changes.
 */
#include "ui/onboarding/IPhoneStep.h"

#include "app/AppModel.h"
#include "app/SetupChecks.h"
#include "cloud/CloudSync.h"
#include "platform/Links.h"
#include "ui/onboarding/model/AirDrop.h"
#include "ui/onboarding/model/IPhoneStepState.h"
#include "ui/onboarding/QRCodeView.h"
#include "ui/onboarding/StepHeader.h"
#include "ui/onboarding/WrappedLabel.h"
#include "ui/panel/PanelButton.h"
#include "ui/panel/PanelLabel.h"
#include "ui/panel/PanelLog.h"
#include "ui/panel/PushButton.h"
#include "ui/panel/SymbolView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// With no cloud sync the phone link counts as unknown.
IPhoneStepModel modelOf(const AppModel& model, const IPhoneStepState& state) {
    const CloudSync* cloud = model.cloud();
    return IPhoneStepModel::make(cloud ? cloud->phone() : CloudSync::PhoneLink::unknown,
                                 model.setup().issues(model, true), state.copied());
}

// The line's identity: a rebuild only when what it says changed, so the spinner keeps turning.
QString lineKey(const IPhoneStepModel& m) {
    // The key holds the line kind, symbol, text and fix label, but not lineColor. A change of
    // colour alone therefore leaves the line as built, while a new fix label alone rebuilds it.
    return QStringLiteral("%1|%2|%3|%4")
        .arg(int(m.line))
        .arg(m.lineSymbol, m.lineText, m.fix ? m.fix->first : QString());
}

} // namespace

IPhoneStep::IPhoneStep(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), state_(new IPhoneStepState(this)),
      writer_(&IPhoneStep::writeClipboard), sender_(&AirDrop::send) {
    // The view is computed first because the widgets below take their texts and the code's side
    // from it.
    view_ = modelOf(model_, *state_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new StepHeader(view_.header));

    auto* row = new QHBoxLayout;
    row->setSpacing(20);
    row->addStretch(1);
    // The code encodes the fully encoded form of the link, the same string that copy puts on the
    // clipboard.
    code_ = new QRCodeView(Links::iPhoneAppURL().toString(QUrl::FullyEncoded), view_.codeSide);
    code_->setAccessibleName(view_.codeLabel);
    row->addWidget(code_, 0, Qt::AlignVCenter);
    auto* controls = new QWidget;
    // The column is fixed at 180 wide, and the Expanding buttons fill it, so both buttons are the
    // same width.
    controls->setFixedWidth(180);
    auto* buttons = new QVBoxLayout(controls);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    auto* scan = new PanelLabel(view_.scanText, 12, FontWeight::medium);
    buttons->addWidget(scan);
    copy_ = new PushButton(view_.copyTitle, PushButton::Size::regular);
    copy_->setSymbol(view_.copySymbol);
    copy_->setLeading(true);
    copy_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    buttons->addWidget(copy_);
    share_ = new PushButton(view_.shareTitle, PushButton::Size::regular);
    share_->setSymbol(view_.shareSymbol);
    share_->setLeading(true);
    share_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    buttons->addWidget(share_);
    // Set only here; refresh does not change whether share shows.
    share_->setVisible(view_.showShare);
    row->addWidget(controls, 0, Qt::AlignVCenter);
    row->addStretch(1);
    column->addLayout(row);

    auto* note = WrappedLabel::make(view_.note, 11);
    note->setColor(PaletteColor::moonText);
    note->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(note);

    // The container stays in the column for good, and rebuildLine replaces only what is inside it.
    line_ = new QWidget;
    lineLayout_ = new QHBoxLayout(line_);
    lineLayout_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(line_);

    connect(copy_, &QAbstractButton::clicked, this, &IPhoneStep::copy);
    connect(share_, &QAbstractButton::clicked, this, [this] {
        // Nothing to report when nothing took the link: the Copy Link button is right there.
        if (sender_ && !sender_(Links::iPhoneAppURL()))
            qCInfo(lcPanel) << "the iPhone app's link could not be opened";
    });
    connect(state_, &IPhoneStepState::changed, this, &IPhoneStep::refresh);
    // lineBuilt_ is false, so this first refresh always builds the status line.
    refresh();
}

IPhoneStep::~IPhoneStep() = default;

bool IPhoneStep::writeClipboard(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // With no clipboard the write reports failure.
    if (!clipboard) return false;
    // Cleared first, so text already on the clipboard cannot make the read-back check pass when
    // the new write failed.
    clipboard->clear();
    clipboard->setText(text);
    return clipboard->text() == text;
}

void IPhoneStep::copy() {
    // A failed copy is only logged; the state decides what the copy button shows.
    if (!state_->copy(Links::iPhoneAppURL().toString(QUrl::FullyEncoded), writer_))
        qCInfo(lcPanel) << "the iPhone app's link could not be put on the clipboard";
}

void IPhoneStep::refresh() {
    const IPhoneStepModel next = modelOf(model_, *state_);
    // On the first call lineBuilt_ is false and the line is built. After that it is rebuilt only
    // if the kind, symbol, text or fix label changed.
    const bool lineChanged = !lineBuilt_ || lineKey(next) != lineKey(view_);
    view_ = next;
    // The copy button's title and symbol follow the copied state, so they are rewritten on every
    // refresh.
    copy_->setText(view_.copyTitle);
    copy_->setAccessibleName(view_.copyTitle);
    copy_->setSymbol(view_.copySymbol);
    if (lineChanged) rebuildLine();
}

void IPhoneStep::rebuildLine() {
    lineBuilt_ = true;
    // Each item is removed, including the two stretches, which have no widget and are freed by the
    // delete.
    while (QLayoutItem* item = lineLayout_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater(); // the fix button's click may be running
        }
        delete item;
    }
    // Cleared so fixButton() never returns a button that is about to be deleted.
    fixButton_ = nullptr;
    // Stretches at both ends centre the line's content.
    lineLayout_->addStretch(1);
    switch (view_.line) {
    case IPhoneStepModel::Line::connected: {
        lineLayout_->setSpacing(6);
        auto* symbol = new SymbolView(view_.lineSymbol, 12);
        symbol->setColor(view_.lineColor);
        lineLayout_->addWidget(symbol, 0, Qt::AlignVCenter);
        auto* text = new PanelLabel(view_.lineText, 12, FontWeight::medium);
        text->setColor(view_.lineColor);
        text->setElideMode(Qt::ElideNone);
        lineLayout_->addWidget(text, 0, Qt::AlignVCenter);
        break;
    }
    case IPhoneStepModel::Line::issue: {
        lineLayout_->setSpacing(8);
        auto* symbol = new SymbolView(view_.lineSymbol, 12);
        symbol->setColor(view_.lineColor);
        lineLayout_->addWidget(symbol, 0, Qt::AlignVCenter);
        auto* text = new PanelLabel(view_.lineText, 12);
        text->setElideMode(Qt::ElideNone);
        lineLayout_->addWidget(text, 0, Qt::AlignVCenter);
        if (view_.fix) {
            auto* fix = new PanelButton(view_.fix->first);
            const SetupIssue::Action action = view_.fix->second;
            // The action is copied into the handler, so a later view_ does not change what this
            // button does. Its completion does nothing, and the line changes only on the next
            // refresh.
            connect(fix, &QAbstractButton::clicked, this,
                    [this, action] { model_.setup().perform(action, model_, [] {}); });
            lineLayout_->addWidget(fix, 0, Qt::AlignVCenter);
            fixButton_ = fix;
        }
        break;
    }
    case IPhoneStepModel::Line::cannotLink: {
        // Nothing is under way, so nothing turns: a plain line in the secondary colour.
        lineLayout_->setSpacing(6);
        auto* symbol = new SymbolView(view_.lineSymbol, 12);
        symbol->setColor(PaletteColor::moonText);
        lineLayout_->addWidget(symbol, 0, Qt::AlignVCenter);
        auto* text = new PanelLabel(view_.lineText, 12);
        text->setColor(PaletteColor::moonText);
        text->setElideMode(Qt::ElideNone);
        lineLayout_->addWidget(text, 0, Qt::AlignVCenter);
        break;
    }
    }
    lineLayout_->addStretch(1);
}
