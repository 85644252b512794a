#pragma once
// What the browsers tell about their open tabs: whether a browser runs, and the addresses of
// its tabs, asked through the script the browser understands and only with the person's
// permission for that browser.

#include <QString>
#include <QStringList>
#include <variant>

namespace platform {

class BrowserTabSource {
public:
    // A read that did not work: refused by the person, a browser that quit meanwhile, a script
    // error. `code` is the script error's number, -1 when there is none.
    struct Failure {
        int code = -1;
        bool operator==(const Failure&) const = default;
    };
    using Answer = std::variant<QStringList, Failure>;

    virtual ~BrowserTabSource() = default;

    // Whether an application with this identifier runs now. Main thread.
    virtual bool isRunning(const QString& bundleID) = 0;
    // Runs `script` and gives every text it returned, nested lists flattened in order. Blocks;
    // called off the main thread.
    virtual Answer run(const QString& script) = 0;

    // The facility the program uses: the Linux backend chosen in platform/linux/Facilities.cpp,
    // unless a test installed another.
    static BrowserTabSource& current();
    static void install(BrowserTabSource* source); // nullptr restores the real one; not owned
};

} // namespace platform
