/*
 * Shows one update window for the whole program, built from an UpdateWindowModel. The constructor
 * lays out the heading, the line, the read-only notes and three buttons once, and present copies a
 * model in and sets every text and button visibility from it. follow listens for the updater's
 * updateFound signal: each found update builds the window if none is alive, or reuses the open
 * one, and presents a fresh model. The window is held through a QPointer, so shown() gives null
 * once it has been destroyed. The buttons read model_, so they act on the last model presented.
 */
#include "ui/update/UpdateWindow.h"

#include "app/Updater.h"
#include "platform/SiteLinks.h"
#include "platform/Workspace.h"
#include "ui/panel/OverlayScrollBar.h"
#include "ui/panel/PushButton.h"
#include "ui/panel/SchemeFollower.h"
#include "ui/WindowOpening.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {
// A function-local static made on first call; the QPointer turns null when the window is
// destroyed, which is how follow knows to build a new one.
QPointer<UpdateWindow>& theWindow() {
    static QPointer<UpdateWindow> window;
    return window;
}
} // namespace

UpdateWindow::UpdateWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("UpdateWindow"));
    setMinimumWidth(420);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(10);

    heading_ = new QLabel(this);
    QFont bold = heading_->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    heading_->setFont(bold);
    heading_->setWordWrap(true);
    line_ = new QLabel(this);
    line_->setWordWrap(true);
    notes_ = new QPlainTextEdit(this);
    notes_->setReadOnly(true);
    notes_->setMinimumHeight(160);
    OverlayScrollBar::attach(notes_);

    // The labels start blank because present fills them; download is the default button, so Return
    // in the window presses it.
    download_ = new PushButton(QString(), PushButton::Size::regular, this);
    download_->setDefault(true);
    releaseNotes_ = new PushButton(QString(), PushButton::Size::regular, this);
    close_ = new PushButton(QString(), PushButton::Size::regular, this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(releaseNotes_);
    buttons->addStretch(1);
    buttons->addWidget(close_);
    buttons->addWidget(download_);

    layout->addWidget(heading_);
    layout->addWidget(line_);
    layout->addWidget(notes_, 1);
    layout->addLayout(buttons);

    // Only the https pages the model kept are ever opened.
    connect(download_, &QAbstractButton::clicked, this, [this] {
        // Opening the download page also closes the window, while the release notes button leaves
        // it open.
        if (model_.downloadPage) platform::Workspace::current().open(*model_.downloadPage);
        close();
    });
    connect(releaseNotes_, &QAbstractButton::clicked, this, [this] {
        if (model_.releaseNotesPage) platform::Workspace::current().open(*model_.releaseNotesPage);
    });
    connect(close_, &QAbstractButton::clicked, this, &QWidget::close);
    // Drawn in the person's scheme, as the program's other windows are.
    SchemeFollower::shared().follow(this);
}

void UpdateWindow::present(const UpdateWindowModel& model) {
    model_ = model;
    setWindowTitle(model.windowTitle);
    heading_->setText(model.heading);
    line_->setText(model.line);
    notes_->setPlainText(model.notes);
    download_->setText(model.downloadLabel);
    // Each page button shows only when the model kept a page for it.
    download_->setVisible(model.downloadPage.has_value());
    releaseNotes_->setText(model.notesLabel);
    releaseNotes_->setVisible(model.releaseNotesPage.has_value());
    close_->setText(model.closeLabel);
    // Placed only when not already showing, so an open window keeps its position when a second
    // update is presented.
    if (!isVisible()) {
        WindowOpening::place(this);
    }
    show();
    raise();
    activateWindow();
}

void UpdateWindow::follow(Updater& updater) {
    // The updater is the connection's context, so the connection ends when the updater is
    // destroyed, and the reference captured in the lambda is never used after that.
    QObject::connect(&updater, &Updater::updateFound, &updater, [&updater] {
        // A signal without a found update is ignored, and any open window stays as it is.
        if (!updater.foundUpdate()) return;
        if (!theWindow()) theWindow() = new UpdateWindow;
        // Set on every update, so closing hides the window instead of deleting it, and shown()
        // keeps returning the same window.
        theWindow()->setAttribute(Qt::WA_DeleteOnClose, false);
        theWindow()->present(UpdateWindowModel::make(
            *updater.foundUpdate(), Updater::currentVersion(), SiteLinks::webHost()));
    });
}

UpdateWindow* UpdateWindow::shown() {
    return theWindow().data();
}
