#pragma once
// Which picture a process row starts with: a tool's logo tile when the process was recognised
// as a tool of the logo table (or, for a command-line program or one without an app, when its
// name is a logo's), else the app's own icon, with the neutral tile when there is no icon and
// the command-line badge on a command-line program inside an app.

#include <optional>
#include <QString>

struct ProcessIconModel {
    enum class Picture { toolLogo, appIcon };

    Picture picture = Picture::appIcon;
    QString logoKind;         // toolLogo: the kind of the logo table
    bool placeholder = false; // appIcon: no icon was found, the neutral tile shows
    bool badge = false;       // appIcon: the command-line badge hangs on the corner

    bool operator==(const ProcessIconModel&) const = default;

    // `iconFound` says whether the app's icon could be had (it matters only for an app icon).
    static ProcessIconModel make(const std::optional<QString>& tool,
                                 const std::optional<QString>& name,
                                 const std::optional<QString>& bundleID, bool cli, bool iconFound);
    // The logo kind when the process is drawn as a tool's logo; none for an app icon.
    static std::optional<QString> logoFor(const std::optional<QString>& tool,
                                          const std::optional<QString>& name,
                                          const std::optional<QString>& bundleID, bool cli);
    // The app-icon part alone.
    static ProcessIconModel appIcon(const std::optional<QString>& bundleID, bool cli,
                                    bool iconFound);
};
