/*
 * Checks, row by row from a table, how ProcessIconModel::make chooses between a tool logo and the
 * app's icon, and when it adds a placeholder or a badge. It decides from a process's tool, name,
 * bundle, CLI flag and whether an icon was found. Each row feeds those five inputs and compares
 * the four outputs, with the row's description attached to any failure.
 */
#include "ui/panel/model/ProcessIconModel.h"

#include <gtest/gtest.h>

using Picture = ProcessIconModel::Picture;

TEST(ProcessIconModel, PicksLogoAppIconPlaceholderAndBadge) {
    // Inputs first (tool, name, bundle, cli, iconFound), then the expected picture, logo,
    // placeholder and badge; the brace rows below follow this order.
    struct Case {
        const char* what;
        std::optional<QString> tool, name, bundle;
        bool cli, iconFound;
        Picture picture;
        QString logo;
        bool placeholder, badge;
    };
    // An absent optional, used for a missing tool, name or bundle so the rows stay short.
    const std::optional<QString> none;
    // In these rows the placeholder appears exactly where the app icon is chosen and none was
    // found, and the badge only where a CLI sits in a bundle and keeps the app icon. A logo name
    // wins for a CLI in a bundle ("node" gives Node), while a non-CLI app named like a logo
    // (Docker) keeps its icon.
    const std::vector<Case> cases = {
        {"tool inside an app", "Vite", "node", "com.example.app", false, true, Picture::toolLogo,
         "Vite", false, false},
        {"tool not in the table", "Android", none, none, true, false, Picture::appIcon, "", true,
         false},
        {"cli named like a logo", none, "claude code", none, true, false, Picture::toolLogo,
         "Claude", false, false},
        {"no bundle, name matches ignoring case", none, "VITE", none, false, false,
         Picture::toolLogo, "Vite", false, false},
        {"app named like a logo keeps its icon", none, "Docker", "com.docker.docker", false, true,
         Picture::appIcon, "", false, false},
        {"cli in a bundle, name is a logo", none, "node", "com.example.ide", true, true,
         Picture::toolLogo, "Node", false, false},
        {"plain cli", none, "make", none, true, false, Picture::appIcon, "", true, false},
        {"cli in an app", none, "helper", "com.example.ide", true, true, Picture::appIcon, "",
         false, true},
        {"cli in a gone app", none, "helper", "com.example.gone", true, false, Picture::appIcon, "",
         true, true},
        {"gone app", none, "Thing", "com.example.gone", false, false, Picture::appIcon, "", true,
         false},
        {"app", none, "Thing", "com.example.thing", false, true, Picture::appIcon, "", false,
         false},
    };
    for (const Case& c : cases) {
        // All rows share one test, so the trace names the row whose expectation failed.
        SCOPED_TRACE(c.what);
        const ProcessIconModel m =
            ProcessIconModel::make(c.tool, c.name, c.bundle, c.cli, c.iconFound);
        EXPECT_EQ(m.picture, c.picture);
        EXPECT_EQ(m.logoKind, c.logo);
        EXPECT_EQ(m.placeholder, c.placeholder);
        EXPECT_EQ(m.badge, c.badge);
    }
}
