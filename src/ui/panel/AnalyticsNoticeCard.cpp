/*
 * Builds the count notice on the shared card parts, with OK, Turn off and a log link. Both OK and
 * Turn off acknowledge the notice, and Turn off first switches counting off. The link opens at
 * most one log sheet at a time, tracked through a QPointer that empties when the self-deleting
 * sheet closes. Every show of the card marks the notice as shown.
 */
#include "ui/panel/AnalyticsNoticeCard.h"

#include "analytics/Analytics.h"
#include "ui/panel/AnalyticsCardParts.h"
#include "ui/panel/model/AnalyticsCopy.h"
#include "ui/panel/AnalyticsLogSheet.h"
#include "ui/panel/PanelButton.h"
#include "ui/panel/PanelLink.h"

#include <QHBoxLayout>

AnalyticsNoticeCard::AnalyticsNoticeCard(Analytics& analytics, QWidget* parent)
    : QWidget(parent), analytics_(analytics) {
    QHBoxLayout* buttons = AnalyticsCardParts::build(
        this, QStringLiteral("Anonymous install count"), AnalyticsCopy::count());
    ok_ = new PanelButton(QStringLiteral("OK"));
    ok_->setTint(PaletteColor::glow);
    turnOff_ = new PanelButton(QStringLiteral("Turn off"));
    log_ = new PanelLink(QStringLiteral("See what's sent"), 11, FontWeight::regular);
    buttons->addWidget(ok_, 0, Qt::AlignVCenter);
    buttons->addWidget(turnOff_, 0, Qt::AlignVCenter);
    buttons->addWidget(log_, 0, Qt::AlignVCenter);
    buttons->addStretch(1);

    connect(ok_, &QAbstractButton::clicked, this, [this] { analytics_.acknowledgeNotice(); });
    connect(turnOff_, &QAbstractButton::clicked, this, [this] {
        analytics_.setCounting(false);
        analytics_.acknowledgeNotice();
    });
    connect(log_, &QAbstractButton::clicked, this, [this] {
        // While a sheet is still open, another click does nothing.
        if (!sheet_) sheet_ = AnalyticsLogSheet::present(analytics_, this);
    });
}

AnalyticsNoticeCard::~AnalyticsNoticeCard() {
    // The sheet's parent is the card's window, not the card, so the card deletes it here. A sheet
    // that already closed leaves a null pointer, and deleting null does nothing.
    delete sheet_.data();
}

void AnalyticsNoticeCard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Seeing the notice is what lets a fresh installation start counting.
    analytics_.markNoticeShown();
}

AnalyticsLogSheet* AnalyticsNoticeCard::logSheet() const {
    return sheet_.data();
}
