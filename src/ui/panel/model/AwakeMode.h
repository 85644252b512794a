#pragma once
// The awake mode in words: the clock text of a timed hold's time left and the one-sentence
// summary that the header's help text and the stay-awake card show.

#include <QString>

struct AwakeState;

namespace AwakeMode {

// "m:ss" under an hour and "h:mm:ss" from an hour on, of the seconds truncated toward zero;
// a negative time shows as "0:00", and so does a time that is not a number or infinite.
QString countdown(double seconds);

// "off, sleeps normally", "while agents run, then sleeps", "always, until you turn it off" or
// "<countdown> left, then it sleeps", then " · lid closed too" when the lid-closed mode is
// wanted (never after "off").
QString summary(const AwakeState& state);

} // namespace AwakeMode
