/*
 * Builds the ask card on the shared card parts and adds two buttons to the returned row. Each
 * button records an answer on the analytics service: true for sharing, false for not now.
 */
#include "ui/panel/AnalyticsAskCard.h"

#include "analytics/Analytics.h"
#include "platform/Bundle.h"
#include "ui/panel/AnalyticsCardParts.h"
#include "ui/panel/model/AnalyticsCopy.h"
#include "ui/panel/PanelButton.h"

#include <QHBoxLayout>

AnalyticsAskCard::AnalyticsAskCard(Analytics& analytics, QWidget* parent) : QWidget(parent) {
    QHBoxLayout* buttons = AnalyticsCardParts::build(
        this, QStringLiteral("Help improve ") + Bundle::name() + u'?', AnalyticsCopy::details());
    share_ = new PanelButton(QStringLiteral("Share details"));
    share_->setTint(PaletteColor::glow);
    notNow_ = new PanelButton(QStringLiteral("Not now"));
    buttons->addWidget(share_, 0, Qt::AlignVCenter);
    buttons->addWidget(notNow_, 0, Qt::AlignVCenter);
    buttons->addStretch(1);

    // The lambdas keep a raw pointer to the service, so the service must outlive the card.
    Analytics* a = &analytics;
    connect(share_, &QAbstractButton::clicked, this, [a] { a->setConsent(true); });
    connect(notNow_, &QAbstractButton::clicked, this, [a] { a->setConsent(false); });
}
