#pragma once
// The sheet in which the person picks running programs that count as agents: the programs
// running when it opened, each with a checkbox, a search field that narrows them, how many
// names are picked, and Done (Return). Escape closes it as its close button does (in the search
// field it first clears the search). Every tick is saved by the watcher at once, which then
// looks again; closing discards nothing.
//
// The sheet is a window of its own: it takes the person's scheme when it opens and follows a
// switch while it is open, as the settings window under it does. Its list is drawn in the
// program's look: rows of rounded checkboxes on a card, with the slim scroll bar.
//
// The process table is read once per opening, on the thread pool, so a machine with thousands
// of processes never holds up the window; the list fills in when the read is back.

#include <QDialog>
#include <QStringList>

class AppModel;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class WhileShown;

class ProcessPickerView : public QDialog {
    Q_OBJECT
public:
    explicit ProcessPickerView(AppModel& model, QWidget* parent = nullptr);
    ~ProcessPickerView() override;

    // The running programs' names as read when the sheet opened; empty until then.
    const QStringList& names() const { return names_; }
    bool loaded() const { return loaded_; }

    QLineEdit* searchField() const { return search_; }
    QListWidget* list() const { return list_; }
    QLabel* countLabel() const { return count_; }
    QAbstractButton* doneButton() const { return done_; }

signals:
    void namesLoaded();

protected:
    // Return and Enter, wherever the focus is, are Done. Escape closes the sheet, once the
    // search field it is typed in is empty.
    void keyPressEvent(QKeyEvent* event) override;
    // A new scheme recolours the count.
    void changeEvent(QEvent* event) override;

private:
    void fill(const QStringList& names);
    void rebuild();
    void refreshChecks();
    void itemChanged(QListWidgetItem* item);
    void paintCount();

    AppModel& model_;
    WhileShown* shown_ = nullptr;
    QStringList names_;
    bool loaded_ = false;
    QLineEdit* search_;
    QListWidget* list_;
    QLabel* count_ = nullptr;
    QAbstractButton* done_;
};
