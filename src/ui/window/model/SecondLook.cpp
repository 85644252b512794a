#include "ui/window/model/SecondLook.h"

#include <utility>

SecondLook::SecondLook(WindowPlacement::Request request, QMargins guessed)
    : request_(std::move(request)), guessed_(guessed) {}

std::optional<SecondLook::Move> SecondLook::report(const QRect& frame, const QMargins& margins,
                                                   std::vector<QRect> screens) {
    WindowPlacement::Request request = request_;
    if (!screens.empty()) request.screens = std::move(screens);
    // Margins no frame has were read from something else: the window is placed for the frame
    // it was guessed to have, which is the best known.
    const QMargins real = WindowPlacement::canBeFrame(margins) ? margins : guessed_;
    request.frame = request_.frame.shrunkBy(guessed_).grownBy(real);
    if (request_.minimum) request.minimum = request_.minimum->shrunkBy(guessed_).grownBy(real);
    const QRect target = WindowPlacement::frame(request);
    const QSize inner = target.size().shrunkBy(real);
    if (frame.topLeft() == target.topLeft() && frame.size().shrunkBy(margins) == inner)
        return std::nullopt;
    if (moves_ == maxMoves) return std::nullopt;
    ++moves_;
    return Move{target, inner};
}
