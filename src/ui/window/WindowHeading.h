#pragma once
// The heading of a section of a main-window page: its title, and after it, when there is one,
// a count ("Apps 15"). The count is written the way the person's locale groups digits.

#include <optional>
#include <QLocale>
#include <QWidget>

class PanelLabel;

class WindowHeading : public QWidget {
    Q_OBJECT
public:
    explicit WindowHeading(const QString& title, std::optional<qint64> count = std::nullopt,
                           QWidget* parent = nullptr);

    QString title() const;
    void setTitle(const QString& title);
    std::optional<qint64> count() const { return count_; }
    void setCount(std::optional<qint64> count);

    PanelLabel* titleLabel() const { return title_; }
    // Hidden while there is no count.
    PanelLabel* countLabel() const { return countLabel_; }

    // "1,234" in English.
    static QString countText(qint64 count, const QLocale& locale = QLocale());

    static constexpr int spacing = 6;
    static constexpr int indent = 2;

private:
    PanelLabel* title_;
    PanelLabel* countLabel_;
    std::optional<qint64> count_;
};
