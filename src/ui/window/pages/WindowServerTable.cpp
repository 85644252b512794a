/*
 * Draws the server table as one card that is rebuilt from scratch whenever the model changes, that
 * model being made from the stored groups and the open stop question. `setGroups`, `askToStop`,
 * `cancelStop` and `confirmStop` each update that state and call `rebuild`. `rebuild` returns
 * early when the new `WindowServerTableModel` equals the last one. Each rebuild makes fresh row
 * views and wires their presses to this table's slots and signals. `attach` routes those signals
 * to the process monitor and to the desktop's URL opener.
 */
#include "ui/window/pages/WindowServerTable.h"

#include "app/AppModel.h"
#include "platform/Workspace.h"
#include "process/ProcessMonitor.h"
#include "ui/panel/PanelCard.h"
#include "ui/panel/PanelLabel.h"
#include "ui/window/pages/ServerTableRowView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

constexpr qreal kRadius = 10;
constexpr int kSide = 12;

PanelLabel* caption(const QString& text, QWidget* parent = nullptr) {
    auto* label = new PanelLabel(text, 11, FontWeight::medium, parent);
    label->setColor(PaletteColor::moonText);
    return label;
}

// The column titles, lined up with the rows' columns.
class TitlesRow : public QWidget {
public:
    TitlesRow() {
        setFixedHeight(WindowServerTableModel::headerHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Five titles for the five spans from `ServerTableRowView::columns`; the last title is
        // empty.
        for (const char* title : {"Server", "Port", "Folder", "Memory", ""})
            titles_.push_back(caption(QString::fromLatin1(title), this));
        // Index 3 is the Memory title.
        titles_[3]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        // Titles are placed by hand from the same spans the rows use, recomputed at every width,
        // so they stay lined up as the table resizes.
        const auto spans = ServerTableRowView::columns(width());
        for (size_t i = 0; i < titles_.size(); ++i)
            titles_[i]->setGeometry(spans[i].first, 0, spans[i].second, height());
    }

private:
    std::vector<PanelLabel*> titles_;
};

} // namespace

WindowServerTable::WindowServerTable(QWidget* parent) : QWidget(parent) {
    outer_ = new QVBoxLayout(this);
    outer_->setContentsMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    rebuild();
}

void WindowServerTable::setGroups(const std::vector<CheckoutGroup>& groups) {
    groups_ = groups;
    rebuild();
}

void WindowServerTable::askToStop(const QString& id) {
    // Asking on another row moves the one question there.
    confirming_ = id;
    rebuild();
}

void WindowServerTable::cancelStop() {
    confirming_.reset();
    rebuild();
}

void WindowServerTable::confirmStop() {
    if (!confirming_) return;
    // The pid is taken from the built model, so a question whose server is no longer listed, or
    // has no pid, closes without emitting anything.
    std::optional<int32_t> pid;
    for (const auto& section : view_.sections)
        for (const auto& row : section.rows)
            if (row.confirming) pid = row.server.pid;
    confirming_.reset();
    rebuild();
    // The question is closed before anyone hears of the stop: a listener may well refresh.
    if (pid) emit stopRequested(*pid);
}

ServerTableRowView* WindowServerTable::rowView(const QString& id) const {
    for (ServerTableRowView* row : rows_)
        if (row->row().id == id) return row;
    return nullptr;
}

QSize WindowServerTable::sizeHint() const {
    // Width is where the last span starts at zero width, plus the actions column and one side
    // inset; height is the model's computed height.
    return {ServerTableRowView::columns(0).back().first + WindowServerTableModel::actionsWidth +
                kSide,
            view_.height};
}

void WindowServerTable::rebuild() {
    WindowServerTableModel model = WindowServerTableModel::make(groups_, confirming_);
    // The first call always builds; later calls skip when nothing would change, which leaves the
    // existing row views and any press in progress untouched.
    if (built_ && model == view_) return;
    built_ = true;
    view_ = std::move(model);
    // The old card may hold the button being pressed right now.
    if (card_) {
        card_->hide();
        card_->deleteLater();
    }
    rows_.clear();

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, WindowServerTableModel::bottom);
    column->setSpacing(0);
    column->addWidget(new TitlesRow);
    for (size_t i = 0; i < view_.sections.size(); ++i) {
        const auto& section = view_.sections[i];
        // Gaps go only between sections, matching the `sectionGap` term in `heightOf`.
        if (i > 0) column->addSpacing(WindowServerTableModel::sectionGap);
        auto* title = caption(section.title);
        title->setElideMode(Qt::ElideMiddle);
        title->setFixedHeight(WindowServerTableModel::sectionHeight);
        title->setContentsMargins(kSide, 0, kSide, 0);
        column->addWidget(title);
        for (const auto& row : section.rows) {
            auto* view = new ServerTableRowView(row);
            // The identity is copied into the stop lambda, so a press asks about this server's
            // identity rather than a row position.
            const QString id = row.id;
            connect(view, &ServerTableRowView::openPressed, this,
                    &WindowServerTable::openRequested);
            connect(view, &ServerTableRowView::pausePressed, this,
                    &WindowServerTable::pauseRequested);
            connect(view, &ServerTableRowView::stopPressed, this, [this, id] { askToStop(id); });
            connect(view, &ServerTableRowView::cancelPressed, this, &WindowServerTable::cancelStop);
            connect(view, &ServerTableRowView::confirmPressed, this,
                    &WindowServerTable::confirmStop);
            column->addWidget(view);
            rows_.push_back(view);
        }
    }
    column->addStretch(1);
    card_ = new PanelCard(body, kRadius);
    outer_->addWidget(card_);
    // A fixed height from the model keeps the whole table shown inside the scrolling page.
    setFixedHeight(view_.height);
    updateGeometry();
}

void WindowServerTable::attach(AppModel& app) {
    // The monitor pointer is captured by value in the lambdas below; `attach` requires `app` to
    // outlive this view.
    ProcessMonitor* process = &app.process();
    connect(this, &WindowServerTable::openRequested, this,
            [](const QUrl& url) { platform::Workspace::current().open(url); });
    // What the monitor answers is not shown: the next snapshot shows what happened.
    connect(this, &WindowServerTable::pauseRequested, this,
            [process](int32_t pid, bool resume) { process->pause(pid, resume); });
    connect(this, &WindowServerTable::stopRequested, this,
            [process](int32_t pid) { process->stop(pid); });
}
