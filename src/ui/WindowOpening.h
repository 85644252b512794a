#pragma once
// Places a window the program is about to show: over the window it was opened from, else
// centred on the screen of the panel or of the pointer, and wholly on that screen as far as the
// screen allows (WindowPlacement). Where the platform places windows itself and ignores a
// position (Wayland), the window it was opened from becomes its transient parent instead, which
// such a platform keeps it over.

class QWidget;

namespace WindowOpening {

// Places `window`, which is not on screen yet. `from` is the window it is opened from; when
// none is given, the panel or the window that is active now, other than `window` itself.
void place(QWidget* window, QWidget* from = nullptr);

} // namespace WindowOpening
