#pragma once
// The tray glyph: a small spyglass that says at a glance whether the machine rests, is kept
// awake, waits on the person, or is no longer kept awake because a guardrail stepped in.

#include <optional>
#include <QImage>
#include <QString>
#include <QStringList>

class QPainter;

namespace MenuBarIcon {

enum class State { quiet, working, needsYou, broken };

// The state rule: broken beats waiting on the person, which beats holding awake.
// Waiting on the person: a job needs them, or the diagnosis names a process that keeps the CPU
// busy.
State stateFor(bool blocked, bool waitingOnPerson, bool holdingAwake);

QString accessibilityText(State state);

// How heavily the tube is drawn: its line width in points and its opacity in the quiet and
// broken states. The defaults are the glyph's own; a tray that shows it at a handful of pixels
// asks for a heavier line, so that the shape survives being that small.
struct Weight {
    qreal line = 1.2;
    qreal dimAlpha = 0.5;
};

// Draws the glyph on an 18 by 18 point canvas (origin top left) in black, as a template whose
// coverage and alpha alone count.
void draw(QPainter& painter, State state, Weight weight = {});

// The template image of 18 by 18 points at the given scale (device pixel ratio set).
QImage image(State state, qreal scale = 1, Weight weight = {});

// With "--render-menubar" among the arguments: writes the four PNG strips (light and dark at
// scale 1 and 2), printing "wrote <path>" for each written file and "failed <path>" for each
// that could not be written. Returns the exit code (0, or 1 when a file failed); nothing when
// the switch is absent.
std::optional<int> renderIfRequested(const QStringList& arguments);

// Prints one "menu bar icon: " line per case of the state rule.
bool selfTest();

} // namespace MenuBarIcon
