/*
 * Finds the defaults domain stored under the former identifier and copies its keys once into the
 * current defaults. runIfNeeded reads the bundle identifier and returns early when it is absent,
 * not a string, empty, or the old domain itself; otherwise it hands persistentDomain's result to
 * migrate. A marker key in the target defaults guards migrate and is written before any copying,
 * so every later call returns 0 whatever it is given. selfTest drives migrate against a JSON
 * defaults file in a temporary folder and reports each case.
 */
#include "app/PreferencesMigration.h"

#include "platform/Bundle.h"
#include "platform/Defaults.h"
#include "platform/SelfTestOutput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace PreferencesMigration {

// Only a regular file at the domain's path counts. A missing path or a directory yields none, and
// migrate still treats that as a finished migration.
std::optional<QVariantMap> persistentDomain(const QString& domain) {
    const QString path = platform::JsonFileDefaults::pathForDomain(domain);
    if (!QFileInfo(path).isFile()) return std::nullopt;
    return platform::JsonFileDefaults(path).dictionary();
}

void runIfNeeded(platform::Defaults& defaults) {
    const auto id = Bundle::value(QStringLiteral("CFBundleIdentifier"));
    // A missing, non-string or empty identifier returns before the marker is touched, so a later
    // run that has an identifier can still migrate.
    if (!id || id->typeId() != QMetaType::QString || id->toString().isEmpty()) return;
    // Under the old identifier the current domain already is the old one, so the copy into itself
    // is skipped; this also leaves the marker unset.
    if (id->toString() == QString::fromLatin1(oldDomain)) return;
    migrate(defaults, persistentDomain(QString::fromLatin1(oldDomain)));
}

int migrate(platform::Defaults& defaults, const std::optional<QVariantMap>& old) {
    const QString marker = QString::fromLatin1(markerKey);
    // A marker that is absent, or that does not read as a bool, counts as false, so the copy goes
    // ahead.
    if (defaults.boolValue(marker).value_or(false)) return 0;
    // Set before copying, so that a missing old domain ends the migration for good too.
    defaults.set(marker, true);
    int copied = 0;
    if (!old) return copied;
    for (auto it = old->begin(); it != old->end(); ++it) {
        // A key already present in the target wins whatever its value is. Only absent keys are
        // written and counted.
        if (defaults.object(it.key())) continue;
        defaults.set(it.key(), it.value());
        ++copied;
    }
    return copied;
}

bool selfTest() {
    // A scratch domain in a private folder of its own: a self-test never writes into the
    // person's settings folder, nor makes it where there is none yet.
    const QTemporaryDir folder(QDir::tempPath() +
                               QStringLiteral("/tolvenor-selftest-prefs-XXXXXX"));
    // Without a usable temporary folder the self-test fails rather than falling back to any other
    // location.
    if (!folder.isValid()) return false;
    const QString path = folder.filePath(QStringLiteral("tolvenor-selftest-prefs.json"));

    const QString prefix = QStringLiteral("prefs migration");
    bool all = true;
    {
        platform::JsonFileDefaults defaults(path);
        const QString marker = QString::fromLatin1(markerKey);

        all &= SelfTestOutput::report(prefix, QStringLiteral("no old domain: nothing copied"),
                                      migrate(defaults, std::nullopt) == 0);
        all &=
            SelfTestOutput::report(prefix, QStringLiteral("marker set even when nothing to copy"),
                                   defaults.boolValue(marker) == true);

        // Empties the store, marker included, so the next migrate performs the copy again.
        defaults.replaceAll({});
        defaults.set(QStringLiteral("kept"), QStringLiteral("mine"));
        // Four old keys meet one existing key. "kept" is skipped, while token, interval and
        // someMarker are copied, so 3 is expected.
        const int copied = migrate(defaults, QVariantMap{{"kept", QStringLiteral("theirs")},
                                                         {"token", QStringLiteral("zuv")},
                                                         {"interval", 30},
                                                         {"someMarker", true}});
        all &= SelfTestOutput::report(
            prefix, QStringLiteral("copies the missing keys"),
            copied == 3 && defaults.stringValue(QStringLiteral("token")) == QStringLiteral("zuv") &&
                defaults.intValue(QStringLiteral("interval")) == 30);
        all &= SelfTestOutput::report(prefix, QStringLiteral("never overwrites a new key"),
                                      defaults.stringValue(QStringLiteral("kept")) ==
                                          QStringLiteral("mine"));
        all &= SelfTestOutput::report(prefix,
                                      QStringLiteral("carries the old domain's other flags across"),
                                      defaults.boolValue(QStringLiteral("someMarker")) == true);

        // The marker is now set, so this migrate copies nothing, not even a key the target lacks.
        const int late = migrate(defaults, QVariantMap{{"late", 1}});
        all &= SelfTestOutput::report(prefix, QStringLiteral("runs once"),
                                      late == 0 && !defaults.object(QStringLiteral("late")));
        // Empties the scratch file before the temporary folder and everything in it is deleted at
        // the end of the function.
        defaults.replaceAll({});
    }
    return all;
}

} // namespace PreferencesMigration
