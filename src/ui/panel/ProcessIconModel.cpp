/*
 * Decides which picture a process row gets, through a fixed order of checks.
 */
#include "ui/panel/ProcessIconModel.h"

#include "process/ToolBrands.h"

ProcessIconModel ProcessIconModel::make(const std::optional<QString>& tool,
                                        const std::optional<QString>& name,
                                        const std::optional<QString>& bundleID, bool cli,
                                        bool iconFound) {
    // A tool with a registered logo wins over everything, even an app that has a bundle ID.
    if (tool && ToolBrands::logos().count(*tool)) {
        ProcessIconModel m;
        m.picture = Picture::toolLogo;
        m.logoKind = *tool;
        return m;
    }
    // The process name is matched against the logos only when there is no bundle ID or the process
    // is a command-line one, so an ordinary app keeps its own icon.
    if (!bundleID || cli) {
        if (auto key = ToolBrands::logo(name)) {
            ProcessIconModel m;
            m.picture = Picture::toolLogo;
            m.logoKind = *key;
            return m;
        }
    }
    return appIcon(bundleID, cli, iconFound);
}

ProcessIconModel ProcessIconModel::appIcon(const std::optional<QString>& bundleID, bool cli,
                                           bool iconFound) {
    ProcessIconModel m;
    m.picture = Picture::appIcon;
    // The placeholder is used when there is no bundle ID or no icon was found. The badge needs a
    // bundle ID, so a command-line process without one gets a plain placeholder.
    m.placeholder = !bundleID || !iconFound;
    m.badge = cli && bundleID.has_value();
    return m;
}
