#include "machine/MemoryMonitor.h"

#include "platform/ProcessTable.h"
#include "process/ProcInfo.h"

#include <QStringTokenizer>

namespace {

// Every character a number (any with the Unicode numeric property) or ".".
bool isVersionNumber(QStringView piece) {
    for (char32_t c : piece.toUcs4())
        if (c != U'.' && !QChar::isNumber(c)) return false;
    return true;
}

// The name the executable path gives, or nothing when the kernel's name has to be asked.
std::optional<QString> nameFromPath(const QString& path) {
    QStringView last, parent, grandparent;
    int pieces = 0;
    for (QStringView piece : QStringTokenizer(path, u'/', Qt::SkipEmptyParts)) {
        // The outermost application bundle names everything inside it.
        if (piece.endsWith(u".app")) return piece.chopped(4).toString();
        grandparent = parent;
        parent = last;
        last = piece;
        ++pieces;
    }
    if (pieces == 0) return std::nullopt;
    if (last.startsWith(u'(') || last == u"deleted") return std::nullopt;
    if (isVersionNumber(last)) {
        if (pieces == 1) return last.toString();
        if (parent == u"versions" && pieces >= 3) return grandparent.toString();
        return parent.toString();
    }
    return last.toString();
}

} // namespace

std::optional<QString> MemoryMonitor::pathName(int32_t pid) {
    if (auto path = ProcInfo::executablePath(pid))
        if (auto name = nameFromPath(*path)) return name;
    auto id = platform::ProcessTable::current().identity(pid);
    if (!id) return std::nullopt;
    return id->shortName;
}

std::optional<QString> MemoryMonitor::pathName(const std::optional<QString>& executablePath,
                                               const std::optional<QString>& kernelName) {
    if (executablePath)
        if (auto name = nameFromPath(*executablePath)) return name;
    return kernelName;
}
