/*
 * Holds the folder lock through an open descriptor of the folder; closing that descriptor in the
 * destructor releases the flock.
 */
#include "platform/FolderLock.h"

#include <cerrno>
#include <fcntl.h>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <sys/file.h>
#include <unistd.h>

FolderLock::FolderLock(const QString& folder)
    : fd_(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    const QDeadlineTimer deadline(2000);
    // Only contention (EWOULDBLOCK) is retried; a failed open or any other flock error stops at
    // once.
    while (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK &&
           !deadline.hasExpired())
        QThread::msleep(5);
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
}
