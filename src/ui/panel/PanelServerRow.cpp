/*
 * Stacks two pages in one column, the normal row and the stop question, and shows exactly one of
 * them according to asking_. showPage is the only place that switches the pages, and every change
 * of the question state ends by calling it. askToStop records the pid shown at that moment, and
 * confirmStop sends stopRequested with that recorded pid rather than the current one. Clicks on
 * the row, the pause button, the menu entries and the confirm buttons all end in the row's
 * signals. paintEvent paints the background as either a hover wash or a red tint.
 */
#include "ui/panel/PanelServerRow.h"

#include "ui/panel/PanelLabel.h"
#include "ui/panel/PlainToolTip.h"
#include "ui/panel/RowActionButton.h"
#include "ui/panel/SchemeFollower.h"
#include "ui/panel/ServerMarks.h"
#include "ui/panel/ServerMemoryText.h"
#include "ui/panel/StopConfirmButtons.h"
#include "ui/panel/Theme.h"
#include "ui/panel/ToolLogo.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Margins shared by both pages, so the question's logo sits where the normal row's logo was.
constexpr int kSide = 12;
constexpr int kEnd = 5;
constexpr qreal kLogo = 22;
// The desktop's red laid over the row while it asks; in light only half as much, since the
// full wash would take the muted line under the question below 4.5:1.
constexpr qreal kQuestionTint = 0.08;
constexpr qreal kQuestionTintLight = 0.04;
// The least space kept between the texts and whatever stands at the right end, on both pages.
constexpr int kMinGap = 4;

// The desktop's red, in the light and the dark scheme.
QColor systemRed(const Theme& theme) {
    return theme.isDark() ? QColor(255, 69, 58) : QColor(255, 59, 48);
}

} // namespace

PanelServerRow::PanelServerRow(QWidget* parent) : QWidget(parent) {
    // Asks Qt for hover handling on this widget; the enter and leave handlers below repaint,
    // because the wash depends on underMouse.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // The row as it stands.
    normal_ = new QWidget(this);
    logo_ = new ToolLogo(QString(), kLogo, normal_);
    kind_ = new PanelLabel(QString(), 12, FontWeight::medium);
    kind_->setElideMode(Qt::ElideNone);
    ports_ = new PanelLabel(QString(), 11);
    ports_->setColor(PaletteColor::moonText);
    ports_->setElideMode(Qt::ElideNone);
    marks_ = new ServerMarks(5);
    location_ = new PanelLabel(QString(), 10.5);
    location_->setFontStyle(10.5, FontWeight::regular, FontDesign::monospaced);
    location_->setColor(PaletteColor::moonText);
    location_->setElideMode(Qt::ElideMiddle);
    memory_ = new ServerMemoryText;
    buttons_ = new QWidget;
    pause_ = new RowActionButton(QString(), QString(), buttons_);
    // The symbol and label come from the default model here; setModel sets them again.
    stop_ = new RowActionButton(view_.stopSymbol, view_.stopLabel, buttons_);

    auto* title = new QHBoxLayout;
    title->setContentsMargins(0, 0, 0, 0);
    title->setSpacing(5);
    title->addWidget(kind_, 0, Qt::AlignVCenter);
    title->addWidget(ports_, 0, Qt::AlignVCenter);
    title->addWidget(marks_, 0, Qt::AlignVCenter);
    title->addStretch(1);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(0);
    texts->addLayout(title);
    texts->addWidget(location_);
    auto* controls = new QHBoxLayout(buttons_);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(2);
    controls->addWidget(pause_, 0, Qt::AlignVCenter);
    controls->addWidget(stop_, 0, Qt::AlignVCenter);
    auto* row = new QHBoxLayout(normal_);
    row->setContentsMargins(kSide, kEnd, kSide, kEnd);
    row->setSpacing(9);
    row->addWidget(logo_, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    row->addSpacing(kMinGap);
    row->addWidget(memory_, 0, Qt::AlignVCenter);
    row->addWidget(buttons_, 0, Qt::AlignVCenter);

    // The stop question.
    question_ = new QWidget(this);
    questionLogo_ = new ToolLogo(QString(), kLogo, question_);
    questionText_ = new PanelLabel(QString(), 12, FontWeight::medium);
    auto* detail = new PanelLabel(view_.stopDetail, 10.5);
    detail->setColor(PaletteColor::moonText);
    confirm_ = new StopConfirmButtons;
    auto* asked = new QVBoxLayout;
    asked->setContentsMargins(0, 0, 0, 0);
    asked->setSpacing(1);
    asked->addWidget(questionText_);
    asked->addWidget(detail);
    auto* ask = new QHBoxLayout(question_);
    ask->setContentsMargins(kSide, kEnd, kSide, kEnd);
    ask->setSpacing(8);
    ask->addWidget(questionLogo_, 0, Qt::AlignVCenter);
    ask->addLayout(asked, 1);
    ask->addSpacing(kMinGap);
    ask->addWidget(confirm_, 0, Qt::AlignVCenter);

    // Hidden widgets take no room in a layout, so the row is as tall as whichever page shows.
    auto* pages = new QVBoxLayout(this);
    pages->setContentsMargins(0, 0, 0, 0);
    pages->setSpacing(0);
    pages->addWidget(normal_);
    pages->addWidget(question_);

    connect(pause_, &QAbstractButton::clicked, this, &PanelServerRow::pauseOrResume);
    connect(stop_, &QAbstractButton::clicked, this, &PanelServerRow::askToStop);
    connect(confirm_, &StopConfirmButtons::cancelled, this, &PanelServerRow::cancelStop);
    connect(confirm_, &StopConfirmButtons::stopped, this, &PanelServerRow::confirmStop);
    // Applies the default model, so the page, cursor and tooltip are set before the first real
    // model arrives.
    setModel(view_);
}

void PanelServerRow::setModel(const PanelServerRowModel& model) {
    // A different identity means another server now has this row, so an open question and its pid
    // are dropped. With the same identity, the question stays open across refreshes.
    if (model.identity != view_.identity) {
        asking_ = false;
        askedPid_.reset();
    }
    view_ = model;
    logo_->setKind(model.kind);
    kind_->setText(model.kind);
    ports_->setText(model.portsText);
    ports_->setVisible(!model.portsText.isEmpty());
    marks_->setMarks(model.marks);
    location_->setVisible(model.location.has_value());
    location_->setText(model.location.value_or(QString()));
    location_->setToolTip(PlainToolTip::of(model.location.value_or(QString())));
    memory_->setMemory(model.memory);
    // Pause and stop both need a process id; without one, both buttons are hidden.
    buttons_->setVisible(model.pid.has_value());
    pause_->setSymbol(model.pauseSymbol);
    pause_->setLabel(model.pauseLabel);
    stop_->setSymbol(model.stopSymbol);
    stop_->setLabel(model.stopLabel);
    questionLogo_->setKind(model.kind);
    questionText_->setText(model.stopQuestion);
    showPage();
}

void PanelServerRow::askToStop() {
    asking_ = true;
    // Taken at the moment of asking, so if a later model for the same server carries a new pid,
    // Stop still names this one. If no pid is known, the recorded pid is empty.
    askedPid_ = view_.pid;
    showPage();
}

void PanelServerRow::cancelStop() {
    asking_ = false;
    askedPid_.reset();
    showPage();
}

void PanelServerRow::confirmStop() {
    // A confirm that arrives after the question has closed sends nothing.
    if (!asking_) return;
    // Copied before the state is cleared below; when no pid was known at asking time, nothing is
    // emitted.
    const std::optional<int32_t> pid = askedPid_;
    asking_ = false;
    askedPid_.reset();
    showPage();
    // The normal row is back before anything hears of the stop: a listener may well refresh
    // the list at once.
    if (pid) emit stopRequested(*pid);
}

void PanelServerRow::pauseOrResume() {
    // Without a pid there is nothing to pause; resumes tells the receiver which way to go.
    if (view_.pid) emit pauseRequested(*view_.pid, view_.resumes);
}

void PanelServerRow::showPage() {
    normal_->setVisible(!asking_);
    question_->setVisible(asking_);
    // The row's own cursor, never a pushed one: a row that goes away takes it with it.
    if (!asking_ && view_.browserURL)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    // While asking, the row has no tooltip; otherwise it shows the model's help text.
    setToolTip(asking_ ? QString() : PlainToolTip::of(view_.help));
    // The two pages can differ in height, so the layout must ask for the size again.
    updateGeometry();
    update();
}

QMenu* PanelServerRow::makeMenu() {
    auto* menu = new QMenu;
    // In the row's scheme, and the person's if it switches while the menu is open.
    SchemeFollower::shared().follow(menu, this);
    // While asking, an empty menu is returned; contextMenuEvent opens none at that time.
    if (asking_) return menu;
    using Action = PanelServerRowModel::MenuAction;
    for (const auto& entry : view_.menu) {
        switch (entry.action) {
        case Action::divider:
            menu->addSeparator();
            break;
        case Action::openInBrowser:
            connect(menu->addAction(entry.title), &QAction::triggered, this,
                    [this, url = *view_.localURL] { emit openRequested(url); });
            break;
        case Action::copyLink:
            connect(menu->addAction(entry.title), &QAction::triggered, this,
                    [this, url = *view_.localURL] { emit copyRequested(url); });
            break;
        case Action::pause:
            // What the entry says when the menu opened, even if a refresh comes in between.
            connect(menu->addAction(entry.title), &QAction::triggered, this,
                    [this, pid = view_.pid, resume = view_.resumes] {
                        if (pid) emit pauseRequested(*pid, resume);
                    });
            break;
        case Action::stop: {
            QAction* stop = menu->addAction(entry.title);
            // A desktop menu has no destructive style; the ellipsis says that it asks first.
            connect(stop, &QAction::triggered, this, &PanelServerRow::askToStop);
            break;
        }
        }
    }
    return menu;
}

void PanelServerRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Theme theme = Theme::of(this);
    // The red tint while asking takes precedence over the hover wash.
    if (asking_) {
        QColor tint = systemRed(theme);
        tint.setAlphaF(float(theme.isDark() ? kQuestionTint : kQuestionTintLight));
        p.fillRect(rect(), tint);
    } else if (view_.browserURL && underMouse()) {
        p.fillRect(rect(), theme.rowHover());
    }
}

void PanelServerRow::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    // Repaints so the hover wash follows the pointer in and out.
    update();
}

void PanelServerRow::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    update();
}

void PanelServerRow::mousePressEvent(QMouseEvent* event) {
    // Taken, so that the release comes back here.
    if (event->button() == Qt::LeftButton && !asking_ && view_.browserURL)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void PanelServerRow::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    // The buttons take their own clicks; anything else on the row opens the server.
    if (event->button() != Qt::LeftButton || asking_ || !view_.browserURL) return;
    // A press that is dragged off the row and released outside it opens nothing.
    if (!rect().contains(event->position().toPoint())) return;
    emit openRequested(*view_.browserURL);
}

void PanelServerRow::contextMenuEvent(QContextMenuEvent* event) {
    if (asking_ || view_.menu.empty()) return;
    QMenu* menu = makeMenu();
    // The menu deletes itself once closed, since makeMenu leaves its ownership to the caller.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
