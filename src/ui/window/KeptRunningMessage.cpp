/*
 * Builds the modal message that KeptRunningNotice runs: the brand mark at the top left, then a
 * fixed-width column with the title, the body and the Quit and Keep buttons at the bottom right.
 * Both buttons accept the dialog, and only Quit sets quitChosen_, so the caller tells the two
 * choices apart with quitChosen(). Any other way of closing leaves it false.
 */
#include "ui/window/KeptRunningMessage.h"

#include "platform/Bundle.h"
#include "ui/onboarding/BrandMark.h"
#include "ui/panel/PanelFont.h"
#include "ui/panel/PushButton.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr qreal kMarkSize = 52;

// Plain text format shows any markup in the model's strings literally, and the fixed width makes
// word wrap break at textWidth.
QLabel* text(const QString& words, qreal size, FontWeight weight, QWidget* parent) {
    auto* label = new QLabel(words, parent);
    label->setFont(PanelFont::make(size, weight));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFixedWidth(KeptRunningMessage::textWidth);
    return label;
}

} // namespace

KeptRunningMessage::KeptRunningMessage(const KeptRunningModel& notice, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("KeptRunningMessage"));
    // The title bar names the program alone (the desktop would add the name to any other
    // title); the message says the rest.
    setWindowTitle(Bundle::displayName());

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 16);
    outer->setSpacing(16);
    // AlignTop keeps the mark level with the title when the text runs over several lines.
    outer->addWidget(new BrandMark(kMarkSize, this), 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    column->addWidget(text(notice.title, 13, FontWeight::semibold, this));
    body_ = text(notice.body, 12, FontWeight::regular, this);
    body_->setObjectName(QStringLiteral("KeptRunningBody"));
    column->addWidget(body_);
    column->addSpacing(10);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto* quit = new PushButton(notice.quitTitle, PushButton::Size::regular, this);
    auto* keep = new PushButton(notice.keepTitle, PushButton::Size::regular, this);
    keep->setDefault(true);
    // The stretch added before the buttons pushes them right, Quit before Keep, and the fixed
    // policy stops them from widening.
    for (PushButton* b : {quit, keep}) {
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        buttons->addWidget(b);
    }
    column->addLayout(buttons);
    outer->addLayout(column);
    // SetFixedSize sizes the dialog to its contents, so the person cannot resize it, and longer
    // text makes it taller.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    keep_ = keep;
    quit_ = quit;
    connect(keep, &QAbstractButton::clicked, this, &QDialog::accept);
    // quitChosen_ is set before accept, so it is already true when exec returns.
    connect(quit, &QAbstractButton::clicked, this, [this] {
        quitChosen_ = true;
        accept();
    });
    // Keep starts with the focus, so Space presses it as well.
    keep->setFocus();
}

void KeptRunningMessage::keyPressEvent(QKeyEvent* event) {
    // Return keeps it running, as the default button says; Escape closes the message, which
    // keeps it running too.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Going through click emits clicked, which accepts the dialog. Every other key, Escape
        // included, is left to QDialog, where Escape rejects with quitChosen_ still false.
        keep_->click();
        return;
    }
    QDialog::keyPressEvent(event);
}
