#pragma once
// The strip of machine facts on the Now page: one card with the facts side by side, each an
// equal share of the width, a short vertical rule between two facts. It draws what its view
// model says.

#include "ui/window/model/WindowFactsModel.h"

#include <QWidget>
#include <vector>

class PanelLabel;
class QHBoxLayout;
class SymbolView;

class WindowFacts : public QWidget {
    Q_OBJECT
public:
    explicit WindowFacts(QWidget* parent = nullptr);

    void setModel(const WindowFactsModel& model);
    const WindowFactsModel& model() const { return view_; }
    // The facts shown, in order.
    const std::vector<WindowFactsModel::Fact>& facts() const { return view_.facts; }

    // The drawn parts of the facts, in order, and the rules between them.
    const std::vector<SymbolView*>& icons() const { return icons_; }
    const std::vector<PanelLabel*>& texts() const { return texts_; }
    int dividerCount() const { return dividers_; }

    static constexpr int dividerHeight = 18;
    static constexpr int factSpacing = 8;
    static constexpr int factPadding = 10;
    static constexpr int cardRadius = 12;

private:
    WindowFactsModel view_;
    QHBoxLayout* row_;
    std::vector<QWidget*> parts_;
    std::vector<SymbolView*> icons_;
    std::vector<PanelLabel*> texts_;
    int dividers_ = 0;
};
