#include "ui/settings/ProcessPickerView.h"

#include "app/AppModel.h"
#include "awake/AgentWatcher.h"
#include "platform/OffMainThread.h"
#include "platform/ShownText.h"
#include "ui/panel/PanelFont.h"
#include "ui/panel/PushButton.h"
#include "ui/settings/model/ProcessPickerModel.h"
#include "ui/settings/SettingsStyle.h"
#include "ui/WhileShown.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The process name a row stands for, as the watcher matches it.
QString nameOf(const QListWidgetItem* item) {
    return item->data(Qt::UserRole).toString();
}

} // namespace

ProcessPickerView::ProcessPickerView(AppModel& model, QWidget* parent)
    : QDialog(parent), model_(model) {
    setObjectName(QStringLiteral("processPicker"));
    setWindowTitle(QStringLiteral("Watch while running"));
    setFixedSize(300, 380);
    setFont(PanelFont::make(13));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);

    auto* heading = new QLabel(QStringLiteral("Watch while running"), this);
    heading->setFont(PanelFont::make(13, FontWeight::bold));
    column->addWidget(heading);

    search_ = new QLineEdit(this);
    search_->setPlaceholderText(QStringLiteral("Search processes"));
    search_->setClearButtonEnabled(true);
    search_->setFont(PanelFont::make(13));
    column->addWidget(search_);

    list_ = new QListWidget(this);
    list_->setMinimumHeight(260);
    list_->setUniformItemSizes(true);
    list_->setFont(PanelFont::make(12));
    column->addWidget(list_, 1);

    auto* bottom = new QHBoxLayout;
    count_ = SettingsStyle::caption(QString(), SettingsModel::Ink::secondary, this);
    count_->setWordWrap(false);
    bottom->addWidget(count_, 0, Qt::AlignVCenter);
    bottom->addStretch(1);
    auto* done = new PushButton(QStringLiteral("Done"), PushButton::Size::regular, this);
    done->setDefault(true);
    done->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    done_ = done;
    bottom->addWidget(done_, 0, Qt::AlignVCenter);
    column->addLayout(bottom);

    connect(done_, &QAbstractButton::clicked, this, &QDialog::accept);
    connect(search_, &QLineEdit::textChanged, this, &ProcessPickerView::rebuild);
    connect(list_, &QListWidget::itemChanged, this, &ProcessPickerView::itemChanged);
    shown_ = new WhileShown(this, [this] { refreshChecks(); });
    connect(&model_.watcher(), &AgentWatcher::pickedProcessesChanged, this,
            [this] { shown_->request(); });
    refreshChecks();

    // Read once per opening; a sheet closed before the answer simply drops it.
    OffMainThread::run(
        this, OffMainThread::utility, &AgentWatcher::runningProcessNames,
        [](ProcessPickerView* view, const QStringList& names) { view->fill(names); });
}

ProcessPickerView::~ProcessPickerView() = default;

void ProcessPickerView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        done_->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ProcessPickerView::fill(const QStringList& names) {
    names_ = names;
    loaded_ = true;
    rebuild();
    emit namesLoaded();
}

void ProcessPickerView::rebuild() {
    const QSignalBlocker blocker(list_);
    list_->clear();
    const QStringList& picked = model_.watcher().pickedProcesses();
    for (const QString& name : ProcessPickerModel::filtered(names_, search_->text())) {
        // Shown without direction controls; ticked and matched by the name as it is.
        auto* item = new QListWidgetItem(ShownText::clean(name), list_);
        item->setData(Qt::UserRole, name);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(ProcessPickerModel::isPicked(picked, name) ? Qt::Checked
                                                                       : Qt::Unchecked);
    }
}

void ProcessPickerView::refreshChecks() {
    if (shown_) shown_->upToDate();
    const QStringList& picked = model_.watcher().pickedProcesses();
    count_->setText(ProcessPickerModel::countText(picked));
    const QSignalBlocker blocker(list_);
    for (int i = 0; i < list_->count(); ++i) {
        QListWidgetItem* item = list_->item(i);
        item->setCheckState(ProcessPickerModel::isPicked(picked, nameOf(item)) ? Qt::Checked
                                                                               : Qt::Unchecked);
    }
}

void ProcessPickerView::itemChanged(QListWidgetItem* item) {
    AgentWatcher& watcher = model_.watcher();
    // One assignment per change: the watcher saves the whole list and looks again once.
    watcher.setPickedProcesses(ProcessPickerModel::toggled(watcher.pickedProcesses(), nameOf(item),
                                                           item->checkState() == Qt::Checked));
    refreshChecks();
}
