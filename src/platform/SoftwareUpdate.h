#pragma once
// The software-update facility: an updater controller that reads the update feed named by its
// delegate, checks on its own schedule and on request, and tells its delegate how each update
// cycle ended.

#include <memory>
#include <optional>
#include <QString>

namespace platform {

class SoftwareUpdate {
public:
    // How an update cycle failed: the facility's own failures carry `errorDomain()`.
    struct Error {
        QString domain;
        qint64 code = 0;
        QString description;
    };

    // Codes of `errorDomain()`.
    enum Code : qint64 {
        appcastParseError = 1000, // the feed is not an update feed
        noUpdateError = 1001,     // the feed holds no newer version
        appcastError = 1002,      // the feed could not be fetched
        installationCanceledError = 4007,
        installationAuthorizeLaterError = 4008,
    };

    // A newer version that a cycle found. The texts are as the feed wrote them: addresses are
    // not checked here, the release notes may be markup.
    struct Update {
        QString version;         // the build number it carries
        QString displayVersion;  // its marketing version, else the build number
        QString title;           // may be empty
        QString releaseNotes;    // may be empty
        QString releaseNotesURL; // may be empty
        QString infoURL;         // the release's web page; may be empty
        bool operator==(const Update&) const = default;
    };

    class Delegate {
    public:
        virtual ~Delegate() = default;
        // The feed address, asked at the start of every cycle; none when there is no feed.
        virtual std::optional<QString> feedURLString() = 0;
        // The end of every update cycle, without an error when it succeeded. May be called on
        // any thread.
        virtual void didFinishUpdateCycle(const std::optional<Error>& error) = 0;
        // A cycle found a newer version; said before that cycle's end. May be called on any
        // thread.
        virtual void didFindValidUpdate(const Update& update) { (void)update; }
    };

    class Controller {
    public:
        virtual ~Controller() = default;
        // One update cycle now, without any window; ignored while a cycle runs.
        virtual void checkForUpdatesInBackground() = 0;
        // The check the person asks for. An updater with windows of its own shows them; one
        // without (ours) runs the same cycle as a background check, and its outcome shows
        // where every cycle's does.
        virtual void checkForUpdates() { checkForUpdatesInBackground(); }
    };

    virtual ~SoftwareUpdate() = default;

    // The standard updater controller, started at once; it keeps `delegate` for its life.
    virtual std::unique_ptr<Controller> makeController(std::shared_ptr<Delegate> delegate) = 0;

    static QString errorDomain();

    // The facility the program uses: the Linux backend chosen in platform/linux/Facilities.cpp,
    // unless a test installed another.
    static SoftwareUpdate& current();
    static void install(SoftwareUpdate* update); // nullptr restores the real one; not owned
};

} // namespace platform
