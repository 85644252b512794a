#pragma once
// Opening an address with whatever the desktop uses for it (a web page in the browser, a
// settings pane in the settings app).

#include <QUrl>

namespace platform {

class Workspace {
public:
    virtual ~Workspace() = default;

    // False when nothing here can open the address or the opener refused it.
    virtual bool open(const QUrl& url) = 0;

    // The facility the program uses: the Linux backend chosen in platform/linux/Facilities.cpp,
    // unless a test installed another.
    static Workspace& current();
    static void install(Workspace* workspace); // nullptr restores the real one; not owned
};

} // namespace platform
