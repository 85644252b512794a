#pragma once
// The process picker's rules: which running programs it offers, which are listed for a
// search, what ticking and unticking a name does to the picked list, and the count line.

#include <optional>
#include <QString>
#include <QStringList>

namespace ProcessPickerModel {

// Whether an executable is a program a person could pick: a file of its own. Left out: no
// executable at all (a kernel thread, or one the table cannot read), and programs that
// live in no file a person started, whose names mean nothing and change every run: an
// anonymous memory file ("/memfd:…", as sandboxes and self-protecting runtimes execute
// themselves from), shared memory ("/dev/shm/…"), and links that are no path at all. A
// program replaced on disk while it runs (" (deleted)", as after an upgrade or an agent's own
// update) is judged by the path it was started from, so it stays.
bool isPickable(const std::optional<QString>& executable);

// The display names of the running programs a person could pick, read from the process table
// now, sorted ignoring case, each once: neither this program, nor pid 1, nor the operating
// system's own programs, nor the kernel's threads (children of its thread maker, pid 2), nor
// what `isPickable` leaves out. Reads the system: never call it on the UI thread.
QStringList runningNames();

// `names` as they are for an empty search; else those containing `search`, ignoring case, in
// their order.
QStringList filtered(const QStringList& names, const QString& search);
// Whether a row is ticked: the picked list holds exactly this name.
bool isPicked(const QStringList& picked, const QString& name);
// The picked list after ticking (appended at the end) or unticking (every equal entry removed,
// the others kept in order) `name`.
QStringList toggled(const QStringList& picked, const QString& name, bool on);
// "<count> picked": every stored name counts, running or not.
QString countText(const QStringList& picked);

} // namespace ProcessPickerModel
