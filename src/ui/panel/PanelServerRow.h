#pragma once
// One dev server of the Running card. A click opens it in the browser, the round buttons pause
// or resume it and ask whether to stop it, the context menu also copies its link. Stopping asks
// first, inside the row: the row turns into a red-tinted question with Cancel and Stop.
//
// The question belongs to the server the row was made for: it remembers the process it was
// asked about, and Stop asks to stop exactly that process. A new model for another server
// closes the question (the Running card keeps a row with its server across refreshes). The row
// only reports what the person asked for; the card passes it on.

#include "ui/panel/model/PanelServerRowModel.h"

#include <QWidget>

class PanelLabel;
class QMenu;
class RowActionButton;
class ServerMarks;
class ServerMemoryText;
class StopConfirmButtons;
class ToolLogo;

class PanelServerRow : public QWidget {
    Q_OBJECT
public:
    explicit PanelServerRow(QWidget* parent = nullptr);

    // A model of another server (another identity) closes an open question.
    void setModel(const PanelServerRowModel& model);
    const PanelServerRowModel& model() const { return view_; }

    // The stop question, open or not, and the process it was asked about.
    bool asking() const { return asking_; }
    std::optional<int32_t> askedPid() const { return askedPid_; }
    void askToStop();
    void cancelStop();
    void confirmStop();

    // The context menu as it would open now (empty while the question shows); the caller owns
    // it. Each entry runs its action when triggered.
    QMenu* makeMenu();

    RowActionButton* pauseButton() const { return pause_; }
    RowActionButton* stopButton() const { return stop_; }
    StopConfirmButtons* confirmButtons() const { return confirm_; }

signals:
    void openRequested(const QUrl& url);
    void copyRequested(const QUrl& url);
    void pauseRequested(int32_t pid, bool resume);
    void stopRequested(int32_t pid);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void showPage();
    void pauseOrResume();

    PanelServerRowModel view_;
    bool asking_ = false;
    std::optional<int32_t> askedPid_;

    QWidget* normal_;
    ToolLogo* logo_;
    PanelLabel* kind_;
    PanelLabel* ports_;
    ServerMarks* marks_;
    PanelLabel* location_;
    ServerMemoryText* memory_;
    QWidget* buttons_;
    RowActionButton* pause_;
    RowActionButton* stop_;

    QWidget* question_;
    ToolLogo* questionLogo_;
    PanelLabel* questionText_;
    StopConfirmButtons* confirm_;
};
