#include "workspace/BackgroundServices.h"

#include "process/CommandRedaction.h"
#include "process/Tools.h"

#include <QStringList>
#include <span>

namespace BackgroundServices {
namespace {

QString lastPathComponent(const QString& path) {
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    if (parts.isEmpty()) return path.startsWith(u'/') ? QStringLiteral("/") : path;
    return parts.last();
}

// "server.js" -> "server"; a leading dot starts a name, not an extension.
QString withoutExtension(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.left(dot) : name;
}

bool isGenericBuildFolder(const QString& part) {
    return part == u"dist" || part == u"lib" || part == u"build" || part == u"bin";
}

} // namespace

QString stepName(const ProcRecord& record, const std::optional<QString>& command) {
    const QString executable = lastPathComponent(record.path);
    if (!command || !Tools::namedByTarget().count(executable)) return record.name;

    const QStringList words = CommandRedaction::args(*command);
    const QString& hidden = CommandRedaction::mask();
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QString& word = words[i];
        if (word.startsWith(u'-') || word.contains(hidden) || word.contains(u'=')) continue;
        const QStringList parts = word.split(u'/', Qt::SkipEmptyParts);
        if (parts.size() >= 3 && isGenericBuildFolder(parts[parts.size() - 2]))
            return parts[parts.size() - 3];
        if (parts.size() >= 2) return withoutExtension(parts.last());
        return executable + u' ' + word;
    }
    return executable;
}

std::optional<QString> browserName(const QString& path) {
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
    static constexpr Row installed[] = {
        {u"/google chrome for testing.app/", "Chrome for Testing"},
        {u"/google chrome", "Chrome"},
        {u"/chromium.app/", "Chromium"},
        {u"/microsoft edge", "Edge"},
        {u"/firefox", "Firefox"},
    };
    const QString lower = path.toLower();
    const bool downloaded = lower.contains(u"/ms-playwright/");
    const std::span<const Row> rows =
        downloaded ? std::span<const Row>(playwright) : std::span<const Row>(installed);
    for (const Row& row : rows)
        if (lower.contains(QStringView(row.fragment))) return QString::fromLatin1(row.name);
    return std::nullopt;
}

} // namespace BackgroundServices
