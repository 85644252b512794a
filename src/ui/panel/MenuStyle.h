#pragma once
// Menus that the program's views open (a row's context menu, a text field's own Cut/Copy/Paste)
// are drawn in the scheme and the face of the view they open over: a menu is a window of its
// own and would otherwise take the desktop's colours and font, white over a dark panel. The
// tray's menu is the desktop's and is left as the desktop draws it.

class QMenu;
class QObject;
class QWidget;

namespace MenuStyle {

// Gives `menu` the scheme of `opener`'s tree and the program's font.
void apply(QMenu* menu, const QWidget* opener);

// For a menu that one of Qt's own widgets makes for itself (a text field's), about to be
// polished: styles it from the widget that opens it. Anything else, and a menu with no opener,
// is left alone.
void polishing(QObject* object);

} // namespace MenuStyle
