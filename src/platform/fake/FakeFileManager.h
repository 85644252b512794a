#pragma once
#include "platform/FileManager.h"

#include <QStringList>

namespace platform {

// Records every file it is asked to reveal that may be revealed; refuses the rest, as the real
// one does.
class FakeFileManager : public FileManager {
public:
    bool reveal(const QString& path) override {
        asked << path;
        const auto file = revealable(path);
        if (!file) return false;
        revealed << *file;
        return true;
    }

    QStringList asked;
    QStringList revealed;
};

} // namespace platform
