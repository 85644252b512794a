#pragma once
// A section heading of a main-window page, as data: its title and, where the page counts
// something, the number. The page bodies hand these to whoever draws headings, so that the
// window's own heading widget is placed by one function wherever a body needs one.

#include <functional>
#include <optional>
#include <QString>

class QWidget;

struct PageHeading {
    QString title;
    std::optional<qint64> count;

    bool operator==(const PageHeading&) const = default;
};

// Makes the widget of one heading; the body takes ownership. A body given none draws no
// headings.
using HeadingMaker = std::function<QWidget*(const PageHeading&)>;
