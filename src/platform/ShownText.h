#pragma once
// Text from outside (a folder's name, a tool's name from an agent's event, a process's name) as
// it may be shown or sent to the phone: without the invisible characters that change how the
// text around them reads. A right-to-left override makes "/tmp/<RLO>gnp.exe" read "exe.png", so
// a name could pass for another; a zero-width space makes "we<ZWSP>bx" read "webx". Only shown
// texts are cleaned: what the program matches on (a folder, a session id, a process name it
// groups by) stays as it came.

#include <QString>

namespace ShownText {

// Whether `c` changes how the text around it reads without being seen: the direction controls
// (the embeddings and overrides U+202A..U+202E, the isolates U+2066..U+2069, the marks U+200E,
// U+200F, U+061C), and the zero-width space U+200B, the word joiner U+2060 and the byte-order
// mark U+FEFF, which join or split words unseen. The zero-width joiner and non-joiner stay: emoji
// and many scripts need them.
bool isHidden(QChar c);

// `text` without its hidden characters; the same string, unchanged, when it holds none.
QString clean(const QString& text);

} // namespace ShownText
