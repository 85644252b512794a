#include "ui/onboarding/WrappedLabel.h"

#include "ui/panel/PanelLabel.h"

namespace WrappedLabel {

PanelLabel* make(const QString& text, qreal size, FontWeight weight) {
    auto* label = new PanelLabel(text, size, weight);
    label->setWordWrap(true);
    // A label's own policy keeps it one line high; a wrapping one grows with its lines.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    return label;
}

} // namespace WrappedLabel
