/*
 * Names a browser from its executable path by matching lowercase path fragments against tables,
 * where the first matching row wins. A path under an "ms-playwright" folder is checked only
 * against Playwright's download-folder names. Any other path is checked against the
 * installed-browser table, then against the platform's own rows.
 */
#include "workspace/Browsers.h"

#include "platform/PlatformFacts.h"

#include <span>

namespace Browsers {

std::optional<QString> name(const QString& path) {
    struct Row {
        const char16_t* fragment;
        const char* name;
    };
    // A browser that Playwright downloaded is named by its download folder alone.
    static constexpr Row playwright[] = {
        {u"/chromium_headless_shell-", "Chrome headless shell"},
        {u"/chromium-", "Chromium"},
        {u"/firefox-", "Firefox"},
        {u"/webkit-", "WebKit"},
    };
    // "/google chrome for testing.app/" must stay above "/google chrome", which also matches it
    // and would name it "Chrome".
    static constexpr Row installed[] = {
        {u"/google chrome for testing.app/", "Chrome for Testing"},
        {u"/google chrome", "Chrome"},
        {u"/chromium.app/", "Chromium"},
        {u"/microsoft edge", "Edge"},
        {u"/firefox", "Firefox"},
        {u"/nightly.app/", "Firefox"},
    };
    // The fragments are all lowercase, so "/Applications/Google Chrome.app/…" matches "/google
    // chrome" only after lowering.
    const QString lower = path.toLower();
    const bool downloaded = lower.contains(u"/ms-playwright/");
    const std::span<const Row> rows =
        downloaded ? std::span<const Row>(playwright) : std::span<const Row>(installed);
    for (const Row& row : rows)
        if (lower.contains(QStringView(row.fragment))) return QString::fromLatin1(row.name);
    // Only installed paths reach the platform table, and only after the built-in rows missed.
    if (!downloaded)
        for (const PlatformFacts::BrowserRow& row : PlatformFacts::installedBrowsers)
            if (lower.contains(QStringView(row.fragment))) return QString::fromLatin1(row.name);
    return std::nullopt;
}

} // namespace Browsers
