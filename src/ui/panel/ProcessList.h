#pragma once
// App and process rows in one card, in the order given, without dividers.

#include "machine/ProcessRow.h"

#include <QWidget>
#include <vector>

class PanelAppRow;
class QVBoxLayout;

class ProcessList : public QWidget {
    Q_OBJECT
public:
    explicit ProcessList(QWidget* parent = nullptr);

    void setRows(const std::vector<ProcessRow>& rows);
    const std::vector<PanelAppRow*>& rows() const { return rows_; }

private:
    QVBoxLayout* list_;
    std::vector<PanelAppRow*> rows_;
};
