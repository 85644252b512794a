#pragma once
// The second look at a window placed before the window manager had framed it. Its frame was
// guessed then; once the window manager tells what it drew, the window is placed again as it
// was asked for (over its opener, else centred on its screen, wholly on that screen), now in its
// real frame. What the window manager reports is taken with care: it may come late (after the
// window manager put the window somewhere of its own choosing), more than once, or with
// margins read from something that is no window's frame (a stale or absurd one). Where the
// window then lies never decides where it goes; it only says whether it must move.

#include "ui/window/model/WindowPlacement.h"

#include <optional>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <vector>

class SecondLook {
public:
    // `request` placed the window, with its frame guessed as `guessed` around it.
    SecondLook(WindowPlacement::Request request, QMargins guessed);

    struct Move {
        QRect frame; // where the frame goes
        QSize inner; // the window's own size inside it
    };

    // The window manager reports the window's frame, `frame`, drawn `margins` around it, on
    // `screens` as they are now (none: those of the first placement). Where the window must go
    // when it is not where it belongs; none when it is, and none once it has been put back a
    // few times, so that a window manager that insists on a place of its own is not fought.
    std::optional<Move> report(const QRect& frame, const QMargins& margins,
                               std::vector<QRect> screens = {});

    // How often a window is put back at most.
    static constexpr int maxMoves = 3;

private:
    WindowPlacement::Request request_;
    QMargins guessed_;
    int moves_ = 0;
};
