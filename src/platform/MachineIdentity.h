#pragma once
// This program's name for the computer it runs on, for one person: the same on every start,
// even where the settings cannot keep what was worked out before, so that the phone never
// sees the same computer twice.

#include <optional>
#include <QString>
#include <QStringList>
#include <functional>

namespace platform {
class Defaults;
}

namespace MachineIdentity {

// Where the system keeps its machine id, in the order they are read.
QStringList systemIdFiles();

// 8 lower-case hexadecimal digits derived one way from the system's machine id (the first of
// `files` that holds one), the user id `uid` and a salt of this program's own: the raw machine
// id cannot be read back from it, and other programs' identifiers derived from the same id
// differ. Absent when no file holds a machine id.
std::optional<QString> derived(const QStringList& files, unsigned uid);

// The identity for this person on this computer: `derived` from the system files; without a
// system machine id, 8 random hexadecimal digits kept in `dataFolder` (made on first use, mode
// 0600) and read back on later starts; random for this run only when even that fails. A kept
// file that holds no identity (empty, unreadable, a link, a FIFO, a folder) is replaced; one
// that holds anything else is first kept aside as "<file>.damaged-<seconds>". A new identity
// is written whole before it is put in place, never over one that another copy put there
// meanwhile, and what the file then holds is the answer.
QString stable(const QStringList& files, const QString& dataFolder, unsigned uid);
// The same with the system's files, this user and the program's data folder
// ($XDG_DATA_HOME/Tolvenor, or ~/.local/share/Tolvenor).
QString stable();

// The file in `dataFolder` that keeps a random identity.
QString keptFile(const QString& dataFolder);

// This machine's identifier in the phone's view of the user's machines (the phone's records,
// the jobs and the status snapshot all name the machine by it), worked out once per process on
// first use from the standard user defaults (see `machineID(Defaults&)`).
QString machineID();
// The rule behind `machineID()`, uncached: the string stored under "machineID" when there is
// one, used unchanged; otherwise this person's stable identity for this computer (`stable`,
// the same on every start), which is stored under "machineID". A stored value of another type
// is kept aside first.
QString machineID(platform::Defaults& defaults);
// The same with `fresh` giving the identity to store.
QString machineID(platform::Defaults& defaults, const std::function<QString()>& fresh);

} // namespace MachineIdentity
