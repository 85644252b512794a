#pragma once
// The lid step: what lid-closed mode does and what its setup installs, on a card, and the
// setup's status line, which follows the setup's state.

#include <QWidget>

class AppModel;
class PanelLabel;
class SymbolView;

class LidStep : public QWidget {
    Q_OBJECT
public:
    explicit LidStep(AppModel& model, QWidget* parent = nullptr);

    void refresh();
    // The status line; hidden before any setup.
    QWidget* statusLine() const { return status_; }
    PanelLabel* statusText() const { return statusText_; }
    SymbolView* statusSymbol() const { return statusSymbol_; }

private:
    AppModel& model_;
    QWidget* status_;
    SymbolView* statusSymbol_;
    PanelLabel* statusText_;
};
