/*
 * Turns an update from the feed into the update window's texts and pages. The version shown is the
 * display version, or the raw version when that is empty. The release notes are reduced to plain
 * text by plainText. The download and release notes pages pass through webPage, which keeps only
 * https addresses that have a host. When the feed's info address is rejected, the download page
 * falls back to "/download" on the given web host.
 */
#include "ui/update/model/UpdateWindowModel.h"

#include "platform/Bundle.h"

#include <QRegularExpression>

namespace {

// Release notes are often HTML: shown as their text, never rendered (nothing is loaded from
// them, no link in them is followed).
QString plainText(const QString& notes) {
    // The order matters: breaks and list items become newlines and bullets before the tags are
    // removed, because stripping tags first would lose them. For example, "<li>Fix</li>" becomes
    // "<li>Fix\n" and then "• Fix\n".
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    static const QRegularExpression breaks(
        QStringLiteral("<\\s*(br|/p|/li|/h[1-6]|/div)\\s*/?\\s*>"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression items(QStringLiteral("<\\s*li[^>]*>"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression blankLines(QStringLiteral("\\n\\s*\\n\\s*\\n+"));
    QString text = notes;
    // Text without any '<' is taken as plain, so entity-like strings in it stay as written.
    if (text.contains(u'<')) {
        text.replace(breaks, QStringLiteral("\n"));
        text.replace(items, QStringLiteral("\u2022 "));
        text.remove(tags);
        // "&amp;" is decoded last, so "&amp;lt;" ends up as "&lt;" rather than "<".
        text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
            .replace(QStringLiteral("&#39;"), QStringLiteral("'"))
            .replace(QStringLiteral("&nbsp;"), QStringLiteral(" "))
            .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    }
    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
        line = line.trimmed();
    // Since every line is already trimmed, runs of two or more blank lines collapse to one. For
    // example, "a\n\n\n\nb" becomes "a\n\nb", while "a\n\nb" is kept as it is.
    return lines.join(u'\n').replace(blankLines, QStringLiteral("\n\n")).trimmed();
}

} // namespace

std::optional<QUrl> UpdateWindowModel::webPage(const QString& text) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QStringLiteral("https") || url.host().isEmpty())
        return std::nullopt;
    return url;
}

UpdateWindowModel UpdateWindowModel::make(const platform::SoftwareUpdate::Update& update,
                                          const QString& currentVersion, const QString& webHost) {
    const QString name = Bundle::displayName();
    const QString version =
        update.displayVersion.isEmpty() ? update.version : update.displayVersion;
    UpdateWindowModel m;
    m.windowTitle = QStringLiteral("Software Update");
    m.heading = QStringLiteral("A new version of ") + name + QStringLiteral(" is available");
    m.line = name + u' ' + version + QStringLiteral(" is out; you have ") + currentVersion +
             QStringLiteral(". Get it from the download page: nothing is downloaded or installed "
                            "for you.");
    m.notes = plainText(update.releaseNotes);
    // This keeps notes non-empty even when the notes stripped down to nothing.
    if (m.notes.isEmpty()) m.notes = QStringLiteral("No release notes came with this version.");
    m.downloadPage = webPage(update.infoURL);
    // The fallback is tried only with a non-empty host, and it still has to pass webPage.
    if (!m.downloadPage && !webHost.isEmpty())
        m.downloadPage =
            webPage(QStringLiteral("https://") + webHost + QStringLiteral("/download"));
    // Release notes have no fallback: without a valid https page, the model keeps no page and the
    // window shows no button for it.
    m.releaseNotesPage = webPage(update.releaseNotesURL);
    return m;
}
