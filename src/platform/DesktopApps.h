#pragma once
// Installed applications and their icons: the information of an application bundle, the app
// whose own program an executable is, and the file that holds an app's icon.

#include <optional>
#include <QString>
#include <QVariantMap>

namespace platform {

// An application bundle as its information dictionary describes it.
struct AppBundle {
    std::optional<QString> identifier;
    QVariantMap info;          // the information dictionary
    QVariantMap localizedInfo; // its values in the person's language
};

// An installed application.
struct DesktopApp {
    QString id;           // the identifier that stands for the app wherever a bundle's would
    QString name;         // its display name; empty when it has none
    bool hasIcon = false; // it declares an icon

    bool operator==(const DesktopApp&) const = default;
};

class DesktopApps {
public:
    virtual ~DesktopApps() = default;

    // The bundle whose folder is `bundlePath` (a path ending in ".app"); absent when there is
    // none or it cannot be read.
    virtual std::optional<AppBundle> bundle(const QString& bundlePath) = 0;

    // The installed app whose own program is the executable at `path` (links followed);
    // absent when no app starts that program itself.
    virtual std::optional<DesktopApp> appForExecutable(const QString& path) = 0;

    // The file that holds the icon of the app with this identifier, the largest there is;
    // absent when the app is unknown or no icon file of it is found.
    virtual std::optional<QString> iconFile(const QString& appID) = 0;

    // The facility the program uses: the Linux backend chosen in platform/linux/Facilities.cpp,
    // unless a test installed another.
    static DesktopApps& current();
    static void install(DesktopApps* apps); // nullptr restores the real one; not owned
};

} // namespace platform
