#pragma once
// A tooltip for text that comes from outside the program (a job's title, a process's folder or
// package name). Qt shows a tooltip that looks like markup as rich text, which would let such
// text pull in images or change how it reads; this keeps it the literal text.

#include <QString>

namespace PlainToolTip {

QString of(const QString& text);

} // namespace PlainToolTip
