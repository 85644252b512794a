#pragma once
// An exclusive lock on a folder for as long as the object lives, so that copies of the program
// starting at the same moment change what is in the folder one after the other. Taken when it
// can be within two seconds; a file system without locks (some network ones) is used without
// one.

#include <QString>

class FolderLock {
public:
    explicit FolderLock(const QString& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_;
};
