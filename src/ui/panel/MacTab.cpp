/*
 * Lays out the Mac tab as a column: stay-awake controls, the setup issues card, and a footer row
 * with the phone link, Settings and Quit. It then attaches those parts to the model's services.
 * Settings requests from both the issues card and the footer link open settings through the
 * current window router. Quit runs `quit`, which shuts the awake engine down before calling the
 * terminate function.
 */
#include "ui/panel/MacTab.h"

#include "app/AppModel.h"
#include "awake/AwakeEngine.h"
#include "cloud/CloudSync.h"
#include "ui/panel/PanelLink.h"
#include "ui/panel/PanelPhoneRow.h"
#include "ui/panel/SetupIssuesCard.h"
#include "ui/panel/StayAwakeControls.h"
#include "ui/WindowRouter.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
constexpr int kSpacing = 12; // the panel column's
constexpr int kFooterSpacing = 10;
constexpr int kFooterInset = 2;
constexpr qreal kFooterText = 12;
} // namespace

MacTab::MacTab(AppModel& model, std::function<void()> terminate, QWidget* parent)
    : QWidget(parent), model_(model), terminate_(std::move(terminate)) {
    // An empty function falls back to quitting the application, and `setTerminate` keeps the same
    // rule, so `terminate_` is never empty when `quit` calls it.
    if (!terminate_) terminate_ = [] { QCoreApplication::quit(); };

    stayAwake_ = new StayAwakeControls;
    issues_ = new SetupIssuesCard;
    phone_ = new PanelPhoneRow;
    settings_ = new PanelLink(QStringLiteral("Settings\u2026"), kFooterText, FontWeight::regular,
                              PaletteColor::moonText);
    quit_ = new PanelLink(QStringLiteral("Quit"), kFooterText, FontWeight::regular,
                          PaletteColor::moonText);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(kFooterInset, 0, kFooterInset, 0);
    footer->setSpacing(kFooterSpacing);
    footer->addWidget(phone_, 0, Qt::AlignVCenter);
    // The stretch keeps the phone row at the left and pushes Settings and Quit to the right edge.
    footer->addStretch(1);
    footer->addWidget(settings_, 0, Qt::AlignVCenter);
    footer->addWidget(quit_, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSpacing);
    column->addWidget(stayAwake_);
    column->addWidget(issues_);
    column->addLayout(footer);
    // The trailing stretch keeps the parts at the top when the tab is given more height than they
    // need.
    column->addStretch(1);

    stayAwake_->attach(model);
    issues_->attach(model);
    // Without a cloud service the phone row is never attached.
    if (CloudSync* cloud = model.cloud()) phone_->attach(*cloud);

    connect(issues_, &SetupIssuesCard::settingsRequested, this,
            [] { WindowRouter::current().openSettings(); });
    connect(settings_, &QAbstractButton::clicked, this,
            [] { WindowRouter::current().openSettings(); });
    connect(quit_, &QAbstractButton::clicked, this, &MacTab::quit);
}

void MacTab::setTerminate(std::function<void()> terminate) {
    terminate_ = terminate ? std::move(terminate) : [] { QCoreApplication::quit(); };
}

void MacTab::quit() {
    // Every hold goes back before the program is asked to end; the ending gives them back once
    // more, harmlessly.
    model_.engine().shutdown();
    terminate_();
}
