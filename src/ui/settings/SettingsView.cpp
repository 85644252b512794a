/*
 * Lays out the settings form as six titled sections on rounded cards inside a scroll area. Each
 * refresh takes a fresh SettingsModel snapshot from the AppModel and, for each rebuilt section,
 * compares a shape key. If the key is unchanged, the updaters that section registered through
 * live() push the new values into its existing widgets. If it has changed, the section body is
 * torn down and its build method makes new widgets and new updaters. Service signals funnel into
 * one deferred refresh while the form is on screen; while it is hidden they only mark it stale for
 * WhileShown. The Agents card holds only the hooks row, which refresh never touches.
 */
#include "ui/settings/SettingsView.h"

#include "analytics/Analytics.h"
#include "app/AppModel.h"
#include "app/SetupChecks.h"
#include "app/Updater.h"
#include "awake/AgentWatcher.h"
#include "awake/AwakeEngine.h"
#include "awake/BatteryMonitor.h"
#include "cloud/CloudSync.h"
#include "cloud/WidgetPusher.h"
#include "machine/BrowserTabsReader.h"
#include "platform/Workspace.h"
#include "ui/panel/AnalyticsToggle.h"
#include "ui/panel/OverlayScrollBar.h"
#include "ui/panel/PanelCard.h"
#include "ui/panel/PanelFont.h"
#include "ui/panel/PanelIssueRow.h"
#include "ui/panel/PanelParagraph.h"
#include "ui/panel/PushButton.h"
#include "ui/panel/SwitchControl.h"
#include "ui/panel/SymbolView.h"
#include "ui/settings/AgentHooksRow.h"
#include "ui/settings/ProcessPickerView.h"
#include "ui/settings/SettingsStyle.h"
#include "ui/WhileShown.h"
#include "ui/WindowOpening.h"
#include "ui/WindowRouter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using Ink = SettingsModel::Ink;

constexpr qreal kCardRadius = 10;

// Indexed by section number in the constructor's loop, so the order and count must match Section's
// values and Section::count.
const char* const kTitles[] = {"Stay awake", "Battery and heat", "Agents",
                               "iPhone",     "Permissions",      "General"};

// Hides and detaches every widget of a section's body, then lets it go: a control may still be
// in the middle of the click that caused this.
void clear(QWidget* body) {
    // Taking index 0 until takeAt returns null empties the layout. Deleting the item frees only
    // the layout entry. Widgets are unparented at once, so the rows rebuilt right after never sit
    // beside them, and are freed later. Nested layouts are deleted directly.
    QLayout* layout = body->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            delete inner;
        }
        delete item;
    }
}

// Labels and buttons are given the face outright: a class font of the desktop's theme would
// otherwise win over the form's.
QLabel* plain(const QString& text, Ink ink, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(PanelFont::make(13));
    label->setTextFormat(Qt::PlainText);
    // Primary ink attaches no follower: the label keeps the text colour it inherits from its
    // parent.
    if (ink != Ink::primary) SettingsStyle::paint(label, ink);
    return label;
}

// A row of widgets laid out side by side, centred vertically, 6 points apart.
QWidget* hrow(QWidget* parent, int spacing = 6) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // Rows that pass -1 get the style's default spacing, since Qt treats a negative spacing that
    // way.
    layout->setSpacing(spacing);
    return row;
}

QHBoxLayout* hbox(QWidget* row) {
    // The cast holds only for rows made by hrow, whose layout is always a QHBoxLayout.
    return static_cast<QHBoxLayout*>(row->layout());
}

// The program's own push button: padded, rounded, in the form's schemes.
PushButton* button(const QString& text, const QString& name, QWidget* parent) {
    auto* b = new PushButton(text, PushButton::Size::regular, parent);
    b->setObjectName(name);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return b;
}

// Secondary, primary and any other ink fall through to moonText, so callers that want primary's
// inherited colour test for it before calling.
PaletteColor paletteOf(Ink ink) {
    switch (ink) {
    case Ink::okGreen:
        return PaletteColor::okGreen;
    case Ink::glow:
        return PaletteColor::glow;
    case Ink::alert:
        return PaletteColor::alert;
    default:
        return PaletteColor::moonText;
    }
}

SymbolView* symbol(const QString& name, Ink ink, QWidget* parent) {
    auto* view = new SymbolView(name, 13, parent);
    // For primary, no colour is set (nullopt), so the symbol keeps its default tint instead of a
    // palette colour.
    if (ink == Ink::primary)
        view->setColor(std::nullopt);
    else
        view->setColor(paletteOf(ink));
    return view;
}

} // namespace

SettingsView::SettingsView(AppModel& model, int height, QWidget* parent)
    : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("settingsView"));
    // The width is the class's own; only the height comes from the caller.
    setFixedSize(width, height);
    setFont(PanelFont::make(13));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A slim bar over the form's edge that never narrows the form.
    OverlayScrollBar::attach(scroll_);
    outer->addWidget(scroll_);

    auto* content = new QWidget(scroll_);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(6);
    // bodies_ is filled in Section order, so bodies_[s] is the card body for section s and every
    // later lookup indexes it that way.
    for (int s = 0; s < Section::count; ++s) {
        auto* header = new QLabel(QString::fromLatin1(kTitles[s]), content);
        header->setFont(PanelFont::make(13, FontWeight::semibold));
        // The gap goes before every header except the first, so the form starts at the top margin.
        if (s > 0) column->addSpacing(12);
        column->addWidget(header);
        // The same rounded card the panel's and the onboarding's blocks sit on.
        auto* body = new QWidget;
        body->setObjectName(QStringLiteral("section:") + QString::fromLatin1(kTitles[s]));
        auto* rows = new QVBoxLayout(body);
        rows->setContentsMargins(12, 10, 12, 10);
        rows->setSpacing(8);
        column->addWidget(new PanelCard(body, kCardRadius, content));
        bodies_.push_back(body);
    }
    // The stretch keeps the sections at the top when the content is shorter than the viewport.
    column->addStretch(1);
    scroll_->setWidget(content);

    // The hooks row follows the model's hook states itself and is made once, so that it reads
    // the agents' settings when the form is shown, not on every redraw.
    hooksRow_ = new AgentHooksRow(model_, false, bodies_[agents]);
    bodies_[agents]->layout()->addWidget(hooksRow_);

    // Escape closes the window the form is in, as its close button does. A shortcut of the
    // window, not a key handler: it serves wherever the focus is (or with none), and the picker
    // sheet or an open popup, being windows of their own, keep their Escape to themselves.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        // A window under a modal sheet takes no keys, even where the desktop left it active.
        QWidget* modal = QApplication::activeModalWidget();
        // When the picker sheet is up, the sheet owns Escape; this window closes only when no
        // modal widget, or this window itself, is active.
        if (modal && modal != window()) return;
        window()->close();
    });

    // observe runs first so shown_ exists when refresh marks it up to date.
    observe();
    refresh();
}

SettingsView::~SettingsView() = default;

ProcessPickerView* SettingsView::picker() const {
    return picker_.data();
}

void SettingsView::observe() {
    // Many services change together: one refresh once they are done, and none while the
    // window is closed (it is made again when it opens).
    shown_ = new WhileShown(this, [this] { refresh(); });
    const auto changed = [this] {
        // On screen, changes are coalesced into one queued refresh. Off screen, the form is only
        // marked stale, so a closed window does no rebuilding.
        if (WhileShown::onScreen(this))
            scheduleRefresh();
        else
            shown_->request();
    };
    AgentWatcher& watcher = model_.watcher();
    connect(&watcher, &AgentWatcher::enabledChanged, this, changed);
    connect(&watcher, &AgentWatcher::matchesChanged, this, changed);
    connect(&watcher, &AgentWatcher::graceDeadlineChanged, this, changed);
    AwakeEngine& engine = model_.engine();
    connect(&engine, &AwakeEngine::keepScreenOnChanged, this, changed);
    connect(&engine, &AwakeEngine::lidOverrideChanged, this, changed);
    connect(&engine, &AwakeEngine::lidSupportReadyChanged, this, changed);
    connect(&engine, &AwakeEngine::lidSetupFixtureChanged, this, changed);
    connect(&engine, &AwakeEngine::lidSetupRefusalChanged, this, changed);
    BatteryMonitor& battery = model_.battery();
    connect(&battery, &BatteryMonitor::hasBatteryChanged, this, changed);
    connect(&battery, &BatteryMonitor::percentChanged, this, changed);
    connect(&battery, &BatteryMonitor::onACChanged, this, changed);
    connect(&battery, &BatteryMonitor::guardrailEnabledChanged, this, changed);
    connect(&battery, &BatteryMonitor::thresholdChanged, this, changed);
    if (CloudSync* cloud = model_.cloud()) {
        connect(cloud, &CloudSync::stateChanged, this, changed);
        connect(cloud, &CloudSync::phoneChanged, this, changed);
        connect(&cloud->widgetPusher(), &WidgetPusher::liveChanged, this, changed);
    }
    connect(&model_, &AppModel::launchAtLoginChanged, this, changed);
    Analytics& analytics = model_.analytics();
    connect(&analytics, &Analytics::countingChanged, this, changed);
    connect(&analytics, &Analytics::consentChanged, this, changed);
    connect(&model_.browserTabs(), &BrowserTabsReader::deniedChanged, this, changed);
    connect(&model_.updater(), &Updater::enabledChanged, this, changed);
    // The setup issues are made of many services' state; the issue list knows which.
    PanelIssueRowModel::observe(model_, this, changed);
}

void SettingsView::scheduleRefresh() {
    // Any number of signals in one event-loop turn queue a single timer. refresh clears the flag,
    // so a refresh run directly before the timer fires turns the timer's call into nothing.
    if (refreshQueued_) return;
    refreshQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        if (refreshQueued_) refresh();
    });
}

void SettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the program's own show, not a window-system one such as un-minimising, re-runs the
    // setup checks.
    if (!event->spontaneous()) model_.setup().refresh();
}

// Builds a key from everything that decides which widgets a section has. Values the live updaters
// change in place are left out. For example, battery with a symbol and a guardrail but no
// threshold gives "1", "1", "0". Parts are joined with U+001F, so ["a","bc"] and ["ab","c"] give
// different keys. Sections not listed, such as agents, get an empty key.
QString SettingsView::shape(int section, const SettingsModel& m) {
    QStringList key;
    const auto flag = [&key](bool b) { key << (b ? QStringLiteral("1") : QStringLiteral("0")); };
    switch (section) {
    case stayAwake:
        flag(m.statusLine.has_value());
        flag(m.showPickerButton);
        key << QString::number(int(m.lid.form)) << m.lid.label << m.lid.help
            << m.lid.removeSetupLabel << m.lid.removeSetupHelp << m.lid.note.value_or(QString());
        flag(m.lid.showRemoveSetup);
        break;
    case batteryAndHeat:
        flag(m.batteryRowSymbol.has_value());
        flag(m.showGuardrail);
        flag(m.threshold.has_value());
        break;
    case iPhone:
        flag(m.showGetIPhoneApp);
        flag(m.widgetLiveRow.has_value());
        // The detail label is created only when detail is present, so its presence is part of the
        // shape.
        flag(m.widgetLiveRow && m.widgetLiveRow->detail);
        break;
    case permissions:
        // Issues come and go rarely; a changed list is built again.
        flag(m.allInPlace);
        for (const PanelIssueRowModel& row : m.issueRows)
            key << SetupIssue::rawValue(row.kind) << row.title << row.detail
                << row.actionLabel.value_or(QString());
        break;
    case general:
        flag(m.showAnalytics);
        flag(m.showCheckForUpdates);
        break;
    default:
        break;
    }
    return key.join(QChar(0x1f));
}

void SettingsView::live(int section, std::function<void()> update) {
    // Updaters are kept per section and run in the order they were registered; a rebuild drops
    // them all first.
    updates_[size_t(section)].push_back(std::move(update));
}

void SettingsView::refresh() {
    // Cleared first so a timer already queued by scheduleRefresh does nothing after this run.
    refreshQueued_ = false;
    if (shown_) shown_->upToDate();
    view_ = SettingsModel::make(model_);
    // Rebuilds change the content's height; the saved offset is put back afterwards so the view
    // does not jump.
    const int scrolled = scroll_->verticalScrollBar()->value();
    using Build = void (SettingsView::*)(QVBoxLayout*);
    const std::pair<Section, Build> sections[] = {
        {stayAwake, &SettingsView::buildStayAwake}, {batteryAndHeat, &SettingsView::buildBattery},
        {iPhone, &SettingsView::buildIPhone},       {permissions, &SettingsView::buildPermissions},
        {general, &SettingsView::buildGeneral},
    };
    // On the first refresh, every listed section's key is non-empty (each adds at least one flag),
    // so the stored empty key never matches and every section is built.
    for (const auto& [section, build] : sections) {
        const QString next = shape(section, view_);
        if (shapes_[section] == next) {
            for (const auto& update : updates_[section])
                update();
            continue;
        }
        // The old updaters capture widgets that are about to be deleted, so they are cleared
        // before build registers new ones.
        clear(bodies_[section]);
        updates_[section].clear();
        shapes_[section] = next;
        (this->*build)(static_cast<QVBoxLayout*>(bodies_[section]->layout()));
    }
    scroll_->verticalScrollBar()->setValue(scrolled);
}

void SettingsView::openPicker() {
    // Only one sheet at a time: a second click brings the open one forward.
    if (picker_) {
        picker_->raise();
        return;
    }
    auto* sheet = new ProcessPickerView(model_, this);
    // The sheet frees itself on close. Window-modal blocks only the settings window, which the
    // Escape shortcut's modal check relies on.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    picker_ = sheet;
    WindowOpening::place(sheet, window());
    // open() shows the sheet window-modally and returns at once; nothing here waits for it to
    // close.
    sheet->open();
}

void SettingsView::buildStayAwake(QVBoxLayout* rows) {
    QWidget* body = bodies_[stayAwake];
    // The one pointer is reused by each switchRow below; every lambda captures the value it held
    // at that moment, so each updater drives its own switch.
    SwitchControl* toggle = nullptr;
    rows->addWidget(SettingsStyle::switchRow(QStringLiteral("While agents run"), view_.watchEnabled,
                                             QStringLiteral("watchEnabled"), body, &toggle));
    connect(toggle, &SwitchControl::flipped, this,
            [this](bool on) { model_.watcher().setEnabled(on); });
    // Only the on state is updated live; the row's presence never changes.
    live(stayAwake, [this, toggle] { toggle->setOn(view_.watchEnabled); });
    if (view_.statusLine) {
        auto* line = SettingsStyle::caption(*view_.statusLine, Ink::secondary, body);
        line->setObjectName(QStringLiteral("watchStatusLine"));
        line->setFont(PanelFont::make(11, FontWeight::regular, FontDesign::monospaced));
        rows->addWidget(line);
        // The line exists only while statusLine is set, which the shape tracks, so value_or
        // matters only if the two disagree.
        live(stayAwake, [this, line] { line->setText(view_.statusLine.value_or(QString())); });
    }
    if (view_.showPickerButton) {
        auto* choose =
            SettingsStyle::linkButton(QStringLiteral("Choose processes to watch\u2026"), body);
        choose->setObjectName(QStringLiteral("choosePicker"));
        connect(choose, &QAbstractButton::clicked, this, &SettingsView::openPicker);
        rows->addWidget(choose, 0, Qt::AlignLeft);
    }
    rows->addWidget(SettingsStyle::switchRow(QStringLiteral("Keep the screen on too"),
                                             view_.keepScreenOn, QStringLiteral("keepScreenOn"),
                                             body, &toggle));
    connect(toggle, &SwitchControl::flipped, this,
            [this](bool on) { model_.engine().setKeepScreenOn(on); });
    live(stayAwake, [this, toggle] { toggle->setOn(view_.keepScreenOn); });

    const SettingsModel::LidRow& lid = view_.lid;
    // The form, label, help and note are all in the shape, so changing any of them rebuilds the
    // section. Only the ready form's on state is updated in place.
    switch (lid.form) {
    case SettingsModel::LidRow::Form::ready:
        rows->addWidget(SettingsStyle::switchRow(lid.label, lid.on, QStringLiteral("lidOverride"),
                                                 body, &toggle));
        connect(toggle, &SwitchControl::flipped, this,
                [this](bool on) { model_.engine().setLidOverride(on); });
        live(stayAwake, [this, toggle] { toggle->setOn(view_.lid.on); });
        if (lid.showRemoveSetup) {
            auto* remove = SettingsStyle::linkButton(lid.removeSetupLabel, body);
            remove->setObjectName(QStringLiteral("lidRemoveSetup"));
            remove->setToolTip(lid.removeSetupHelp);
            connect(remove, &QAbstractButton::clicked, this,
                    [this] { model_.engine().removeLidSupport(); });
            rows->addWidget(remove, 0, Qt::AlignLeft);
        }
        break;
    case SettingsModel::LidRow::Form::broken: {
        // Broken lid support offers both choices: Remove uninstalls and Repair runs the install
        // again.
        QWidget* row = hrow(body, -1);
        hbox(row)->addWidget(plain(lid.label, Ink::secondary, row));
        hbox(row)->addStretch(1);
        auto* remove = button(QStringLiteral("Remove"), QStringLiteral("lidRemove"), row);
        auto* repair = button(QStringLiteral("Repair\u2026"), QStringLiteral("lidRepair"), row);
        connect(remove, &QAbstractButton::clicked, this,
                [this] { model_.engine().removeLidSupport(); });
        connect(repair, &QAbstractButton::clicked, this,
                [this] { model_.engine().installLidSupport(); });
        hbox(row)->addWidget(remove);
        hbox(row)->addWidget(repair);
        rows->addWidget(row);
        break;
    }
    case SettingsModel::LidRow::Form::notInstalled: {
        QWidget* row = hrow(body, -1);
        row->setObjectName(QStringLiteral("lidSetUpRow"));
        row->setToolTip(lid.help);
        hbox(row)->addWidget(plain(lid.label, Ink::secondary, row));
        hbox(row)->addStretch(1);
        auto* setUp = button(QStringLiteral("Set up\u2026"), QStringLiteral("lidSetUp"), row);
        connect(setUp, &QAbstractButton::clicked, this,
                [this] { model_.engine().installLidSupport(); });
        hbox(row)->addWidget(setUp);
        rows->addWidget(row);
        // The note shows only in the not-installed form, under its row, in the alert colour.
        if (lid.note) {
            QLabel* note = SettingsStyle::caption(*lid.note, Ink::alert, body);
            note->setObjectName(QStringLiteral("lidSetUpNote"));
            rows->addWidget(note);
        }
        break;
    }
    }
}

void SettingsView::buildBattery(QVBoxLayout* rows) {
    QWidget* body = bodies_[batteryAndHeat];
    if (view_.batteryRowSymbol) {
        QWidget* row = hrow(body);
        row->setObjectName(QStringLiteral("batteryRow"));
        auto* icon = symbol(*view_.batteryRowSymbol, Ink::secondary, row);
        auto* text = plain(view_.batteryRowText, Ink::secondary, row);
        text->setObjectName(QStringLiteral("batteryRowText"));
        hbox(row)->addWidget(icon);
        hbox(row)->addWidget(text);
        hbox(row)->addStretch(1);
        rows->addWidget(row);
        live(batteryAndHeat, [this, icon, text] {
            icon->setSymbol(view_.batteryRowSymbol.value_or(QString()));
            text->setText(view_.batteryRowText);
        });
    }
    if (view_.showGuardrail) {
        SwitchControl* toggle = nullptr;
        rows->addWidget(SettingsStyle::switchRow(
            QStringLiteral("Sleep when the battery gets low"), view_.guardrailEnabled,
            QStringLiteral("guardrailEnabled"), body, &toggle));
        connect(toggle, &SwitchControl::flipped, this,
                [this](bool on) { model_.battery().setGuardrailEnabled(on); });
        live(batteryAndHeat, [this, toggle] { toggle->setOn(view_.guardrailEnabled); });
    }
    if (view_.threshold) {
        QWidget* row = hrow(body);
        auto* label = plain(view_.threshold->label, Ink::primary, row);
        label->setObjectName(QStringLiteral("thresholdLabel"));
        hbox(row)->addWidget(label);
        hbox(row)->addStretch(1);
        auto* down = button(QStringLiteral("\u2212"), QStringLiteral("thresholdDown"), row);
        auto* up = button(QStringLiteral("+"), QStringLiteral("thresholdUp"), row);
        // A fixed width keeps the minus and plus buttons the same size, whatever their glyphs.
        for (PushButton* b : {down, up})
            b->setFixedWidth(28);
        down->setEnabled(view_.threshold->canDecrement);
        up->setEnabled(view_.threshold->canIncrement);
        // Every write is brought into range, whatever was stored before.
        const auto step = [this](bool upward) {
            BatteryMonitor& battery = model_.battery();
            battery.setThreshold(SettingsModel::steppedThreshold(battery.threshold(), upward));
        };
        connect(down, &QAbstractButton::clicked, this, [step] { step(false); });
        connect(up, &QAbstractButton::clicked, this, [step] { step(true); });
        hbox(row)->addWidget(down);
        hbox(row)->addWidget(up);
        rows->addWidget(row);
        // The threshold's presence is part of the shape, so the early return covers only a
        // mismatch between snapshot and build.
        live(batteryAndHeat, [this, label, down, up] {
            if (!view_.threshold) return;
            label->setText(view_.threshold->label);
            down->setEnabled(view_.threshold->canDecrement);
            up->setEnabled(view_.threshold->canIncrement);
        });
    }
    rows->addWidget(SettingsStyle::caption(SettingsModel::heatCaption, Ink::secondary, body));
}

void SettingsView::buildIPhone(QVBoxLayout* rows) {
    QWidget* body = bodies_[iPhone];
    QWidget* row = hrow(body);
    // The phone symbol's colour, like the text beside it, follows cloudInk and is updated live.
    auto* phone = symbol(SettingsModel::iPhoneSymbol, view_.cloudInk, row);
    hbox(row)->addWidget(phone);
    // A store that cannot be used is named with its whole path: the line wraps, inside the path
    // too, rather than widening the form or squeezing the button beside it.
    auto* line = new PanelParagraph(view_.cloudText, 13, FontWeight::regular, row);
    line->setObjectName(QStringLiteral("cloudLine"));
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    live(iPhone, [this, phone, line] {
        phone->setColor(view_.cloudInk == Ink::primary ? std::nullopt
                                                       : std::optional(paletteOf(view_.cloudInk)));
        line->setText(view_.cloudText);
    });
    hbox(row)->addWidget(line, 1);
    // The button's presence is in the shape; the text and colour beside it are not.
    if (view_.showGetIPhoneApp) {
        auto* get =
            button(QStringLiteral("Get the iPhone App\u2026"), QStringLiteral("getIPhoneApp"), row);
        connect(get, &QAbstractButton::clicked, this,
                [] { WindowRouter::current().openOnboarding(Onboarding::Step::iPhone); });
        hbox(row)->addWidget(get);
    }
    rows->addWidget(row);
    if (view_.widgetLiveRow) {
        // This local named live hides the member function, which is why the updaters below are
        // registered through this->live.
        auto* live = new QWidget(body);
        live->setObjectName(QStringLiteral("widgetLiveRow"));
        auto* column = new QVBoxLayout(live);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        QWidget* top = hrow(live);
        auto* mark = symbol(SettingsModel::widgetLiveSymbol, view_.widgetLiveRow->ink, top);
        auto* title = plain(view_.widgetLiveRow->title, Ink::primary, top);
        hbox(top)->addWidget(mark);
        hbox(top)->addWidget(title);
        hbox(top)->addStretch(1);
        column->addWidget(top);
        // Left null when there is no detail; the updater checks it before writing.
        QLabel* detail = nullptr;
        if (view_.widgetLiveRow->detail) {
            detail = SettingsStyle::caption(*view_.widgetLiveRow->detail, Ink::secondary, live);
            column->addWidget(detail);
        }
        rows->addWidget(live);
        this->live(iPhone, [this, mark, title, detail] {
            if (!view_.widgetLiveRow) return;
            const Ink ink = view_.widgetLiveRow->ink;
            mark->setColor(ink == Ink::primary ? std::nullopt : std::optional(paletteOf(ink)));
            title->setText(view_.widgetLiveRow->title);
            if (detail) detail->setText(view_.widgetLiveRow->detail.value_or(QString()));
        });
    }
    auto* pairing = SettingsStyle::caption(view_.pairingText, Ink::secondary, body);
    pairing->setObjectName(QStringLiteral("pairingCaption"));
    this->live(iPhone, [this, pairing] { pairing->setText(view_.pairingText); });
    rows->addWidget(pairing);
}

void SettingsView::buildPermissions(QVBoxLayout* rows) {
    QWidget* body = bodies_[permissions];
    // Shown only when no setup issue remains; the shape tracks the flag and every issue's text, so
    // any change rebuilds the list.
    if (view_.allInPlace) {
        QWidget* row = hrow(body);
        row->setObjectName(QStringLiteral("allInPlace"));
        hbox(row)->addWidget(symbol(SettingsModel::allInPlaceSymbol, Ink::okGreen, row));
        hbox(row)->addWidget(plain(SettingsModel::allInPlaceText, Ink::okGreen, row));
        hbox(row)->addStretch(1);
        rows->addWidget(row);
    }
    for (const PanelIssueRowModel& issue : view_.issueRows) {
        auto* row = new PanelIssueRow(issue, body, PanelIssueRow::Form::settings);
        row->setObjectName(QStringLiteral("issue:") + SetupIssue::rawValue(issue.kind));
        // Fixes run through the setup checks; none of this window's rows opens the settings.
        row->attach(model_);
        rows->addWidget(row);
    }
    rows->addWidget(
        SettingsStyle::caption(SettingsModel::permissionsCaption, Ink::secondary, body));
}

void SettingsView::buildGeneral(QVBoxLayout* rows) {
    QWidget* body = bodies_[general];
    SwitchControl* toggle = nullptr;
    rows->addWidget(SettingsStyle::switchRow(QStringLiteral("Launch at login"), view_.launchAtLogin,
                                             QStringLiteral("launchAtLogin"), body, &toggle));
    // A failed registration leaves the model at the system's real state, and the switch shows
    // that state, never the click.
    connect(toggle, &SwitchControl::flipped, this, [this](bool on) {
        model_.setLaunchAtLogin(on);
        // The switch is not trusted to show the result: the refresh reads the model's state back
        // into it.
        scheduleRefresh();
    });
    live(general, [this, toggle] { toggle->setOn(view_.launchAtLogin); });

    if (view_.showAnalytics) {
        // The analytics' own rows, with "See what's sent…" and its log sheet.
        auto* analytics = new AnalyticsToggle(model_.analytics(), body);
        analytics->countSwitch()->setObjectName(QStringLiteral("counting"));
        // The details switch may be absent, so it is named only when present.
        if (SwitchControl* details = analytics->detailsSwitch())
            details->setObjectName(QStringLiteral("sharing"));
        rows->addWidget(analytics);
    }

    auto* tabs = new QWidget(body);
    auto* tabsColumn = new QVBoxLayout(tabs);
    tabsColumn->setContentsMargins(0, 0, 0, 0);
    tabsColumn->setSpacing(4);
    tabsColumn->addWidget(SettingsStyle::switchRow(
        QStringLiteral("Show browser tab domains on your iPhone"), view_.browserTabsEnabled,
        QStringLiteral("browserTabs"), tabs, &toggle));
    // The reader keeps its switch without telling anyone; the form reads it back at once.
    connect(toggle, &SwitchControl::flipped, this, [this](bool on) {
        model_.browserTabs().setEnabled(on);
        // Queued rather than run at once, because the switch's own click is still being handled.
        scheduleRefresh();
    });
    auto* note =
        SettingsStyle::caption(view_.browserTabsNote.text, view_.browserTabsNote.ink, tabs);
    note->setObjectName(QStringLiteral("browserTabsNote"));
    live(general, [this, toggle, note] {
        toggle->setOn(view_.browserTabsEnabled);
        note->setText(view_.browserTabsNote.text);
        // The note's ink is outside the shape, so each update paints it again along with its text.
        SettingsStyle::paint(note, view_.browserTabsNote.ink);
    });
    tabsColumn->addWidget(note);
    rows->addWidget(tabs);
    // Visibility is set when the section is built; showBrowserTabs is not in the shape, and no
    // updater sets it.
    tabs->setVisible(view_.showBrowserTabs);

    QWidget* welcome = hrow(body, -1);
    hbox(welcome)->addWidget(plain(QStringLiteral("Welcome and setup"), Ink::secondary, welcome));
    hbox(welcome)->addStretch(1);
    auto* again = button(QStringLiteral("Show Again\u2026"), QStringLiteral("showAgain"), welcome);
    connect(again, &QAbstractButton::clicked, this,
            [] { WindowRouter::current().openOnboarding(Onboarding::Step::welcome); });
    hbox(welcome)->addWidget(again);
    rows->addWidget(welcome);

    QWidget* feedback = hrow(body);
    hbox(feedback)->addWidget(symbol(SettingsModel::feedbackSymbol, Ink::primary, feedback));
    auto* send =
        SettingsStyle::linkButton(QStringLiteral("Send Feedback / Report a Problem"), feedback);
    send->setObjectName(QStringLiteral("feedback"));
    // The URL is copied into the lambda by value at build time, so the click never reads view_,
    // which each refresh replaces.
    const QUrl mail = view_.mailURL;
    connect(send, &QAbstractButton::clicked, this,
            [mail] { platform::Workspace::current().open(mail); });
    hbox(feedback)->addWidget(send);
    hbox(feedback)->addStretch(1);
    rows->addWidget(feedback);

    QWidget* version = hrow(body, -1);
    auto* line = plain(view_.versionText, Ink::secondary, version);
    line->setObjectName(QStringLiteral("versionLine"));
    live(general, [this, line] { line->setText(view_.versionText); });
    hbox(version)->addWidget(line);
    hbox(version)->addStretch(1);
    if (view_.showCheckForUpdates) {
        auto* check = button(QStringLiteral("Check for Updates\u2026"),
                             QStringLiteral("checkForUpdates"), version);
        connect(check, &QAbstractButton::clicked, this, [this] {
            // The updater may have no controller, in which case the click does nothing.
            if (auto* controller = model_.updater().controller()) controller->checkForUpdates();
        });
        hbox(version)->addWidget(check);
    }
    rows->addWidget(version);
}
