#pragma once
// File modes do not stop root. When the tests run as root, this hands a temp tree to an
// unprivileged user and makes this thread's file access checks run as that user while it
// lives, so read-only folders and unreadable files behave as they do for a person. Without
// root it does nothing.

#include <QString>

class FileOwner {
public:
    explicit FileOwner(const QString& tree);
    ~FileOwner();
    FileOwner(const FileOwner&) = delete;
    FileOwner& operator=(const FileOwner&) = delete;

    // False when running as root and the switch was refused (no CAP_SETUID): file modes
    // then do not apply and a test that needs them should skip.
    bool modesApply() const { return modesApply_; }

private:
    bool dropped_ = false;
    bool modesApply_ = true;
};
