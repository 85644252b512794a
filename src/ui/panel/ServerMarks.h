#pragma once
// The marks beside a server's ports: paused, and reachable from other devices. Each is a small
// symbol with its label as help text and accessible name.

#include "ui/panel/model/PanelServerRowModel.h"

#include <QWidget>

class ServerMarks : public QWidget {
    Q_OBJECT
public:
    // `spacing` is that of the row the marks stand in.
    explicit ServerMarks(int spacing, QWidget* parent = nullptr);

    void setMarks(const std::vector<PanelServerRowModel::Mark>& marks);
    const std::vector<PanelServerRowModel::Mark>& marks() const { return marks_; }

private:
    std::vector<PanelServerRowModel::Mark> marks_;
};
