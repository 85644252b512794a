#pragma once
// The second look at a window placed before the window manager had framed it. Its frame was
// guessed then; once the window manager tells what it drew, the window is placed again as it
// was asked for (over its opener, else centred on its screen, wholly on that screen), now in its
// real frame. What is reported is taken with care: reports come more than once, some late
// (after the window manager put the window somewhere of its own choosing), and some are not
// the window's frame at all (Qt reports a frame one pixel square, or the window at 0,0, while
// the window manager takes the window over). Where the window then lies never decides where it
// goes; it only says whether it must move.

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

    // What is known when the window manager reports: the window's frame and the margins of it
    // around the window; every screen's free area (none: those of the first placement); the
    // opener's own rectangle, without its frame (none: the opener's frame of the first
    // placement stands). The opener is taken to be framed as the window is: what Qt reports of
    // an opener's frame is at times another rectangle (its own at the frame's size, or one
    // pixel square), and one window manager frames both alike.
    struct Report {
        QRect frame;
        QMargins margins;
        std::vector<QRect> screens;
        std::optional<QRect> opener;
    };

    // Where the window must go when it is not where it belongs. None when it is; when the
    // margins reported are no frame's (a negative side, or one thicker than any title bar),
    // which says nothing of where the window is; and once it has been put back a few times,
    // so that a window manager that insists on a place of its own is not fought.
    std::optional<Move> report(Report now);

    // How often a window is put back at most.
    static constexpr int maxMoves = 3;

private:
    WindowPlacement::Request request_;
    QMargins guessed_;
    int moves_ = 0;
};
