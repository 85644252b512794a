/*
 * Chooses a process row's leading picture in two steps: logoFor decides whether a tool logo
 * applies, and only when it gives no kind does appIcon describe the app icon.
 */
#include "ui/panel/model/ProcessIconModel.h"

#include "process/ToolBrands.h"

ProcessIconModel ProcessIconModel::make(const std::optional<QString>& tool,
                                        const std::optional<QString>& name,
                                        const std::optional<QString>& bundleID, bool cli,
                                        bool iconFound) {
    if (auto kind = logoFor(tool, name, bundleID, cli)) {
        ProcessIconModel m;
        m.picture = Picture::toolLogo;
        m.logoKind = *kind;
        return m;
    }
    return appIcon(bundleID, cli, iconFound);
}

std::optional<QString> ProcessIconModel::logoFor(const std::optional<QString>& tool,
                                                 const std::optional<QString>& name,
                                                 const std::optional<QString>& bundleID, bool cli) {
    // A tool found in the logo table wins even for a process that lives inside an app.
    if (tool && ToolBrands::logos().count(*tool)) return tool;
    if (!bundleID || cli) return ToolBrands::logo(name);
    return std::nullopt;
}

ProcessIconModel ProcessIconModel::appIcon(const std::optional<QString>& bundleID, bool cli,
                                           bool iconFound) {
    ProcessIconModel m;
    m.picture = Picture::appIcon;
    m.placeholder = !bundleID || !iconFound;
    // Example: a command-line program inside an app whose icon was found gets the real icon with
    // the badge; without a bundle it gets the neutral tile and no badge.
    m.badge = cli && bundleID.has_value();
    return m;
}
