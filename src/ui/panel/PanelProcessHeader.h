#pragma once
// The top of the process popover: the process's picture and its name (at most two lines).

#include "explain/ProcessQuestion.h"

#include <QWidget>

class PanelProcessHeader : public QWidget {
    Q_OBJECT
public:
    explicit PanelProcessHeader(const ProcessQuestion& question, QWidget* parent = nullptr);
};
