#pragma once
// What the update window shows for a newer version: its name, the running one, the release
// notes as plain text, and the web pages its buttons open (https only, or no button).

#include "platform/SoftwareUpdate.h"

#include <optional>
#include <QString>
#include <QUrl>

struct UpdateWindowModel {
    QString windowTitle;
    QString heading;
    QString line;
    QString notes; // plain text; never empty
    QString downloadLabel = QStringLiteral("Open Download Page");
    std::optional<QUrl> downloadPage;
    QString notesLabel = QStringLiteral("Release Notes");
    std::optional<QUrl> releaseNotesPage;
    QString closeLabel = QStringLiteral("Later");

    bool operator==(const UpdateWindowModel&) const = default;

    // `currentVersion` is the running version; `webHost` the product's site, whose download
    // page stands in when the feed names no https page for the release. The feed's package is
    // never offered: it is built for another system.
    static UpdateWindowModel make(const platform::SoftwareUpdate::Update& update,
                                  const QString& currentVersion, const QString& webHost);

    // An https address with a host, else none: a feed must not point the browser anywhere else.
    static std::optional<QUrl> webPage(const QString& text);
};
