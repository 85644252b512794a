/*
 * Builds the analytics settings rows: the count switch with its text; the details switch with its
 * text, only when the service reports details as enabled at construction; and the log link. A flip
 * of a switch writes straight to the service. The service's change signals request a refresh
 * through the WhileShown helper, and refresh() reads counting, sharing and whether the service is
 * configured back into the switches and the card's empty state.
 */
#include "ui/panel/AnalyticsToggle.h"

#include "analytics/Analytics.h"
#include "ui/panel/model/AnalyticsCopy.h"
#include "ui/panel/AnalyticsLogSheet.h"
#include "ui/panel/PanelLabel.h"
#include "ui/panel/PanelLink.h"
#include "ui/panel/SwitchControl.h"
#include "ui/panel/Theme.h"
#include "ui/WhileShown.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
constexpr qreal kRowText = 13;
constexpr qreal kText = 11;
constexpr qreal kSecondary = Theme::secondaryOpacity;
constexpr int kSpacing = 6;

QHBoxLayout* switchRow(const QString& title, SwitchControl* control) {
    auto* row = new QHBoxLayout;
    row->setSpacing(kSpacing);
    row->addWidget(new PanelLabel(title, kRowText), 1, Qt::AlignVCenter);
    row->addWidget(control, 0, Qt::AlignVCenter);
    return row;
}

PanelLabel* secondaryText(const QString& text) {
    auto* label = new PanelLabel(text, kText);
    label->setPrimaryOpacity(kSecondary);
    label->setWordWrap(true);
    // As tall as its lines at the width it gets.
    QSizePolicy policy = label->sizePolicy();
    policy.setVerticalPolicy(QSizePolicy::Minimum);
    label->setSizePolicy(policy);
    return label;
}

} // namespace

AnalyticsToggle::AnalyticsToggle(Analytics& analytics, QWidget* parent)
    : PanelCollapsible(parent), analytics_(analytics) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSpacing);

    const QString countTitle = QStringLiteral("Count this install anonymously");
    count_ = new SwitchControl(countTitle);
    column->addLayout(switchRow(countTitle, count_));
    column->addWidget(secondaryText(AnalyticsCopy::count()));
    // The flip goes straight to the service; the switch is only set back from the service in
    // refresh().
    connect(count_, &SwitchControl::flipped, this, [this](bool on) { analytics_.setCounting(on); });

    // This is decided once, here. In a build without details the row is never added, details_
    // stays null and refresh() skips it.
    if (analytics.detailsEnabled()) {
        const QString detailsTitle = QStringLiteral("Share usage details");
        details_ = new SwitchControl(detailsTitle);
        column->addLayout(switchRow(detailsTitle, details_));
        column->addWidget(secondaryText(AnalyticsCopy::details()));
        connect(details_, &SwitchControl::flipped, this,
                [this](bool on) { analytics_.setConsent(on); });
    }

    log_ = new PanelLink(QStringLiteral("See what's sent\u2026"), kText, FontWeight::regular);
    auto* link = new QHBoxLayout;
    link->addWidget(log_);
    link->addStretch(1);
    column->addLayout(link);
    connect(log_, &QAbstractButton::clicked, this, [this] {
        // While a sheet is still open, another click does nothing, so there is at most one sheet
        // per card.
        if (!sheet_) sheet_ = AnalyticsLogSheet::present(analytics_, this);
    });

    // Empty, the card hides itself: the place it sits in says whether it is seen.
    shown_ = new WhileShown(this, [this] { refresh(); }, WhileShown::Place::parent);
    // A change signal does not refresh directly; it only places a request with the helper.
    for (auto signal :
         {&Analytics::countingChanged, &Analytics::consentChanged, &Analytics::noticeShownChanged})
        connect(&analytics, signal, this, [this] { shown_->request(); });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The first refresh runs directly, after shown_ exists, so the switches start from the
    // service's current values.
    refresh();
}

AnalyticsToggle::~AnalyticsToggle() {
    // The sheet's parent is the card's window, not the card, so the card deletes it here. A sheet
    // that already closed leaves a null pointer.
    delete sheet_.data();
}

void AnalyticsToggle::refresh() {
    if (shown_) shown_->upToDate();
    // Without a configured service the card is set empty, yet the switches are still set from the
    // service below.
    setEmpty(!analytics_.isConfigured());
    count_->setOn(analytics_.counting());
    if (details_) details_->setOn(analytics_.isSharing());
}

AnalyticsLogSheet* AnalyticsToggle::logSheet() const {
    return sheet_.data();
}
