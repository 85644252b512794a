#include "platform/MachineIdentity.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <sys/stat.h>

namespace {
const QRegularExpression eightHex(QStringLiteral("^[0-9a-f]{8}$"));
const QByteArray systemId = "0123456789abcdef0123456789abcdef";
} // namespace

TEST(MachineIdentity, DerivedOneWayFromTheSystemIdAndTheUser) {
    TempHome home;
    const QString etc = home.write("etc/machine-id", systemId + "\n");
    const QString dbus = home.write("dbus/machine-id", "fedcba9876543210fedcba9876543210\n");
    const QString empty = home.write("empty/machine-id", "uninitialized\n");
    const QString missing = home.file("missing/machine-id");

    const auto mine = MachineIdentity::derived({etc, dbus}, 1000);
    ASSERT_TRUE(mine);
    EXPECT_TRUE(eightHex.match(*mine).hasMatch()) << mine->toStdString();
    EXPECT_FALSE(QString::fromLatin1(systemId).contains(*mine)); // not the raw id
    EXPECT_EQ(MachineIdentity::derived({etc}, 1000), mine);      // the same on every start
    EXPECT_NE(MachineIdentity::derived({etc}, 1001), mine);      // another person
    EXPECT_NE(MachineIdentity::derived({dbus}, 1000), mine);     // another computer
    // The first file that holds a machine id counts.
    EXPECT_EQ(MachineIdentity::derived({missing, empty, etc}, 1000), mine);
    EXPECT_FALSE(MachineIdentity::derived({missing, empty}, 1000));
    EXPECT_EQ(MachineIdentity::stable({etc}, home.file("data"), 1000), *mine);
    EXPECT_FALSE(QFileInfo::exists(home.file("data"))); // nothing kept when not needed
}

TEST(MachineIdentity, WithoutASystemIdARandomOneIsKeptInTheDataFolder) {
    TempHome home;
    const QString data = home.file("share/Tolvenor");
    const QString first = MachineIdentity::stable({home.file("none")}, data, 1000);
    EXPECT_TRUE(eightHex.match(first).hasMatch()) << first.toStdString();
    EXPECT_EQ(MachineIdentity::stable({home.file("none")}, data, 1000), first);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(MachineIdentity::keptFile(data)).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Where even that cannot be kept, a random one serves this run.
    home.write("blocked", "a file where the folder should be");
    const QString elsewhere = MachineIdentity::stable({}, home.file("blocked/Tolvenor"), 1000);
    EXPECT_TRUE(eightHex.match(elsewhere).hasMatch());
}
