#pragma once
// Text from outside (a folder's name, a tool's name from an agent's event, a process's name) as
// it may be shown or sent to the phone: without the invisible characters that change how the
// text around them reads. A right-to-left override makes "/tmp/<RLO>gnp.exe" read "exe.png", so
// a name could pass for another; a zero-width space makes "we<ZWSP>bx" read "webx". Only shown
// texts are cleaned: what the program matches on (a folder, a session id, a process name it
// groups by) stays as it came.

#include <QString>

namespace ShownText {

// Whether the code point `c` changes how the text around it reads without being seen: the
// direction controls (the embeddings and overrides U+202A..U+202E, the isolates U+2066..U+2069,
// the marks U+200E, U+200F, U+061C); the zero-width space U+200B, the word joiner U+2060, the
// invisible operators U+2061..U+2064, the Mongolian vowel separator U+180E, the soft hyphen
// U+00AD and the byte-order mark U+FEFF, which join or split words unseen; the Hangul fillers
// U+115F, U+3164 and U+FFA0, blank letters that make a name look empty or like another; and the
// tag characters U+E0000..U+E007F, which carry text nobody sees. The zero-width joiner and
// non-joiner and the variation selectors stay: emoji and many scripts need them.
bool isHidden(char32_t c);

// `text` without its hidden characters, and with the line and paragraph separators U+2028 and
// U+2029 as spaces: a shown name is one line, and a longer text keeps its own line breaks
// ("\n"), never ones that came disguised. The flags of England, Scotland and Wales, the only
// emoji spelt with tag characters, stay whole. The same string, unchanged, when it holds none.
QString clean(const QString& text);

} // namespace ShownText
