// Whether the display the environment names can be opened, decided before Qt would abort.

#include "app/DisplayCheck.h"

#include <gtest/gtest.h>
#include <QLocalServer>
#include <QTemporaryDir>

using DisplayCheck::Verdict;

// A socket folder and a runtime folder are made, and local servers listen in them as X7 and
// wayland-1. Each environment below is then judged against those two folders.
TEST(DisplayCheck, TellsAnsweringDisplaysFromGoneOnes) {
    QTemporaryDir sockets; // stands in for /tmp/.X11-unix
    QTemporaryDir runtime;
    ASSERT_TRUE(sockets.isValid() && runtime.isValid());
    QLocalServer x7, wayland;
    // X7 answers, so ":7" and "unix:7.0" resolve to it. No server listens as X8, so ":8" has no
    // socket.
    ASSERT_TRUE(x7.listen(sockets.path() + "/X7"));
    ASSERT_TRUE(wayland.listen(runtime.path() + "/wayland-1"));

    // Each case holds a name for the trace, the variables to set, and the verdict expected from
    // them.
    struct Case {
        const char* name;
        QMap<QString, QString> vars;
        Verdict verdict;
    } cases[] = {
        {"nothing set", {}, Verdict::none},
        {"a local X server", {{"DISPLAY", ":7"}}, Verdict::usable},
        {"with a screen number", {{"DISPLAY", "unix:7.0"}}, Verdict::usable},
        {"no socket for that number", {{"DISPLAY", ":8"}}, Verdict::broken},
        {"not a display at all", {{"DISPLAY", "nonsense"}}, Verdict::broken},
        {"a chosen platform is trusted",
         {{"DISPLAY", ":8"}, {"QT_QPA_PLATFORM", "xcb"}},
         Verdict::usable},
        {"a Wayland socket in the runtime folder",
         {{"WAYLAND_DISPLAY", "wayland-1"}, {"XDG_RUNTIME_DIR", runtime.path()}},
         Verdict::usable},
        {"a Wayland name with nothing there",
         {{"WAYLAND_DISPLAY", "wayland-2"}, {"XDG_RUNTIME_DIR", runtime.path()}},
         Verdict::broken},
        {"either one answering is enough",
         {{"DISPLAY", ":8"}, {"WAYLAND_DISPLAY", "wayland-1"}, {"XDG_RUNTIME_DIR", runtime.path()}},
         Verdict::usable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The QProcessEnvironment starts empty, so only the case's own variables reach check, and
        // none come from the test's own environment.
        QProcessEnvironment env;
        for (auto it = c.vars.begin(); it != c.vars.end(); ++it)
            env.insert(it.key(), it.value());
        // The socket folder is passed in, so X sockets are looked up in the temporary folder and
        // not in the system's.
        const DisplayCheck::Result result = DisplayCheck::check(env, sockets.path());
        EXPECT_EQ(result.verdict, c.verdict);
        // A broken verdict must come with a one-line message that names the display, for example
        // ":8" or "nonsense".
        if (result.verdict == Verdict::broken) {
            const QString message = DisplayCheck::brokenMessage(result);
            EXPECT_FALSE(message.contains(u'\n'));
            EXPECT_TRUE(message.contains(result.display));
        }
    }
}
