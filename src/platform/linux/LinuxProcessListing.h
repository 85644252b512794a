#pragma once
#include "platform/linux/LinuxProcessTable.h"
#include "platform/ProcessListing.h"

#include <QByteArray>

namespace platform {

// The listing read from /proc: the executable from the exe link (the stat name when the link
// cannot be read, as for other users' processes), the command line from cmdline. It is taken
// from the table's shared pass, so the listing costs no walk of its own while the sampler runs.
class LinuxProcessListing : public ProcessListing {
public:
    std::optional<QString> listing() override;

    // The executable column: spaces and backslashes escaped, so that it stays one word.
    static QString escapeExecutable(const QString& executable);
    // The command column from the raw cmdline bytes: arguments joined by spaces, control
    // characters shown as "?"; "[<short name>]" when the process has no command line.
    static QString commandText(const QByteArray& cmdline, const QString& shortName);
};

} // namespace platform
