#pragma once
// The "?" beside an app or process: it opens a popover in which the on-device model says what
// the process is and why it is busy, with a fixed sentence on whether it can be quit. Where the
// system has no on-device model there is no such button at all (see `available`).
//
// The popover keeps the question it was opened with; a new row given while it is open is
// asked about at the next opening.

#include "machine/ProcessRow.h"
#include "ui/panel/ExplainPopover.h"
#include "ui/panel/SymbolButton.h"

#include <QPointer>

class ProcessExplainButton : public SymbolButton {
    Q_OBJECT
public:
    ProcessExplainButton(const ProcessRow& row, Qt::Edge arrowEdge, QWidget* parent = nullptr);

    void setRow(const ProcessRow& row) { row_ = row; }
    const ProcessRow& row() const { return row_; }

    // Whether the popover is open.
    bool asking() const { return !popover_.isNull(); }
    ExplainPopover* popover() const { return popover_; }

    // Whether the on-device model exists on this system at all.
    static bool available();

private:
    void open();

    ProcessRow row_;
    Qt::Edge arrowEdge_;
    QPointer<ExplainPopover> popover_;
};
