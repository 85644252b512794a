/*
 * Repeats the first placement request with the frame margins the window manager reports in place
 * of the guessed ones. A move is returned only when the window lies off its target, and at most
 * maxMoves times.
 */
#include "ui/window/model/SecondLook.h"

#include <utility>

SecondLook::SecondLook(WindowPlacement::Request request, QMargins guessed)
    : request_(std::move(request)), guessed_(guessed) {}

std::optional<SecondLook::Move> SecondLook::report(Report now) {
    if (!WindowPlacement::canBeFrame(now.margins)) return std::nullopt;
    WindowPlacement::Request request = request_;
    if (!now.screens.empty()) request.screens = std::move(now.screens);
    if (request.over && now.opener) request.over = now.opener->marginsAdded(now.margins);
    // The guessed margins come off the frame size and the reported ones go on, so the window's own
    // size stays as it was asked for.
    request.frame = request_.frame.shrunkBy(guessed_).grownBy(now.margins);
    if (request_.minimum)
        request.minimum = request_.minimum->shrunkBy(guessed_).grownBy(now.margins);
    const QRect target = WindowPlacement::frame(request);
    const QSize inner = target.size().shrunkBy(now.margins);
    if (now.frame.topLeft() == target.topLeft() && now.frame.size().shrunkBy(now.margins) == inner)
        return std::nullopt;
    // Only real moves count toward the limit.
    if (moves_ == maxMoves) return std::nullopt;
    ++moves_;
    return Move{target, inner};
}
