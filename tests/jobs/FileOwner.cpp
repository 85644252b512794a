/*
 * Only when the effective user is root: hands every entry of a tree to uid and gid 65534 and
 * switches this thread's filesystem ids to them, switching back to 0 on destruction.
 */
#include "FileOwner.h"

#include <ftw.h>
#include <QFile>
#include <sys/fsuid.h>
#include <unistd.h>

namespace {

constexpr uid_t nobody = 65534;

// Links are re-owned themselves (`lchown`, with `FTW_PHYS` so the walk does not follow them). A
// failure is ignored and 0 keeps the walk going.
int handOver(const char* path, const struct stat*, int, struct FTW*) {
    [[maybe_unused]] const int ignored = ::lchown(path, nobody, nobody);
    return 0;
}

} // namespace

FileOwner::FileOwner(const QString& tree) {
    if (::geteuid() != 0) return;
    ::nftw(QFile::encodeName(tree).constData(), handOver, 16, FTW_PHYS);
    ::setfsgid(nobody);
    ::setfsuid(nobody);
    dropped_ = true;
    // setfsuid answers the previous value; asking with an invalid id changes nothing.
    modesApply_ = ::setfsuid(uid_t(-1)) == int(nobody);
}

FileOwner::~FileOwner() {
    if (!dropped_) return;
    ::setfsuid(0);
    ::setfsgid(0);
}
