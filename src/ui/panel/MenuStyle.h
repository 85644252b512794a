#pragma once
// Menus that the program's views open (a row's context menu, a text field's own Cut/Copy/Paste)
// are drawn in the scheme and the face of the view they open over: a menu is a window of its
// own and would otherwise take the desktop's colours and font, white over a dark panel. The
// tray's menu is the desktop's and is left as the desktop draws it. Who opens a menu has it
// follow the scheme (SchemeFollower), which styles it through here at every switch.

#include "ui/panel/Theme.h"

class QMenu;

namespace MenuStyle {

// Gives `menu` the colours of `scheme` and the program's font.
void apply(QMenu* menu, Scheme scheme);

} // namespace MenuStyle
