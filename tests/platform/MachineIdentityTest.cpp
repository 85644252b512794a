/*
 * Checks how MachineIdentity turns a system machine-id file and a user id into an eight-hex-digit
 * identity, and how stable falls back to a random identity kept in a private file under a data
 * folder when no system id can be read. Fixture files live in a TempHome. derived gives an
 * optional taken from the first usable file, while stable always returns a string. Later tests
 * damage the kept file in many ways and race threads on an empty one, checking that every caller
 * ends up with what the file finally holds.
 */
#include "platform/MachineIdentity.h"

#include "platform/SmallFile.h"
#include "support/TempHome.h"

#include <functional>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
// Every identity, whether derived or random, must be exactly eight lowercase hex digits.
const QRegularExpression eightHex(QStringLiteral("^[0-9a-f]{8}$"));
// A made-up system id of 32 hex digits, shaped like a machine-id file's content.
const QByteArray systemId = "0123456789abcdef0123456789abcdef";
} // namespace

TEST(MachineIdentity, DerivedOneWayFromTheSystemIdAndTheUser) {
    TempHome home;
    const QString etc = home.write("etc/machine-id", systemId + "\n");
    const QString dbus = home.write("dbus/machine-id", "fedcba9876543210fedcba9876543210\n");
    // A file holding "uninitialized" rather than an id, which derived must pass over just like a
    // missing file.
    const QString empty = home.write("empty/machine-id", "uninitialized\n");
    const QString missing = home.file("missing/machine-id");

    // Both files hold ids, but only the first one listed is used, as the single-file comparisons
    // below show.
    const auto mine = MachineIdentity::derived({etc, dbus}, 1000);
    ASSERT_TRUE(mine);
    EXPECT_TRUE(eightHex.match(*mine).hasMatch()) << mine->toStdString();
    // The result must not appear anywhere in the raw id, so it cannot be a slice of it.
    EXPECT_FALSE(QString::fromLatin1(systemId).contains(*mine)); // not the raw id
    EXPECT_EQ(MachineIdentity::derived({etc}, 1000), mine);      // the same on every start
    EXPECT_NE(MachineIdentity::derived({etc}, 1001), mine);      // another person
    EXPECT_NE(MachineIdentity::derived({dbus}, 1000), mine);     // another computer
    // The first file that holds a machine id counts.
    EXPECT_EQ(MachineIdentity::derived({missing, empty, etc}, 1000), mine);
    // With no usable file, derived gives an empty optional instead of making an id up.
    EXPECT_FALSE(MachineIdentity::derived({missing, empty}, 1000));
    // When a system id exists, stable returns the derived value and creates nothing in the data
    // folder.
    EXPECT_EQ(MachineIdentity::stable({etc}, home.file("data"), 1000), *mine);
    EXPECT_FALSE(QFileInfo::exists(home.file("data"))); // nothing kept when not needed
}

TEST(MachineIdentity, WithoutASystemIdARandomOneIsKeptInTheDataFolder) {
    TempHome home;
    const QString data = home.file("share/Tolvenor");
    // The data folder does not exist yet, so stable has to create it along with the kept file.
    const QString first = MachineIdentity::stable({home.file("none")}, data, 1000);
    EXPECT_TRUE(eightHex.match(first).hasMatch()) << first.toStdString();
    // A second call reads the kept file back rather than drawing a new random id.
    EXPECT_EQ(MachineIdentity::stable({home.file("none")}, data, 1000), first);
    struct stat st {};
    // The kept file's permission bits must allow the owner to read and write and nobody else
    // anything.
    ASSERT_EQ(::stat(QFile::encodeName(MachineIdentity::keptFile(data)).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Where even that cannot be kept, a random one serves this run.
    home.write("blocked", "a file where the folder should be");
    const QString elsewhere = MachineIdentity::stable({}, home.file("blocked/Tolvenor"), 1000);
    EXPECT_TRUE(eightHex.match(elsewhere).hasMatch());
}

namespace {

// The copies kept aside next to the identity file.
QStringList keptAside(const QString& data) {
    // Counts hidden and special entries too, so a FIFO or folder set aside under that prefix is
    // also seen.
    return QDir(data).entryList({"machine-identity.damaged-*"},
                                QDir::AllEntries | QDir::Hidden | QDir::System);
}

} // namespace

TEST(MachineIdentity, AKeptFileThatHoldsNoIdentityIsReplaced) {
    using Make = std::function<bool(const QString& file)>;
    // Each Make writes the bytes and then sets the permissions, failing if any step fails.
    const auto writeFile = [](const QByteArray& bytes, QFile::Permissions mode) {
        return [bytes, mode](const QString& file) {
            QFile f(file);
            return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() &&
                   f.setPermissions(mode);
        };
    };
    const QFile::Permissions rw = QFile::ReadOwner | QFile::WriteOwner;
    struct Case {
        const char* what;
        Make make;
        bool keptAside; // worth a look: kept, not removed
    };
    TempHome home;
    // A real identity outside the data folder. The link case points at it, and the end of the test
    // checks it was never overwritten.
    const QString elsewhere = home.write("elsewhere/identity", "89abcdef\n");
    // Empty content, a FIFO and links are replaced quietly. Wrong or unreadable content and a
    // folder are moved aside and reported.
    const std::vector<Case> cases{
        {"empty (a start that crashed before writing)", writeFile("", rw), false},
        {"only a line break", writeFile("\n", rw), false},
        {"garbage", writeFile("not an identity\n", rw), true},
        {"an identity of the wrong shape", writeFile("0123ABCD\n", rw), true},
        {"unreadable", writeFile("01234567\n", QFile::WriteOwner), true},
        {"a FIFO", [](const QString& f) { return ::mkfifo(QFile::encodeName(f).constData(), 0600) == 0; },
         false},
        {"a link to an identity elsewhere",
         [&](const QString& f) { return QFile::link(elsewhere, f); }, false},
        {"a dangling link", [](const QString& f) { return QFile::link("/nonexistent/x", f); },
         false},
        {"a folder", [](const QString& f) { return QDir().mkpath(f + "/inside"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Permission bits do not stop root from reading, so this case would find a valid id and
        // replace nothing.
        if (QString(c.what) == "unreadable" && ::geteuid() == 0) continue; // root reads it
        // Each case gets its own folder named by its index, so index 2 (garbage) is data-2,
        // inspected after the loop.
        const QString data = home.file(QString("data-%1").arg(&c - cases.data()));
        ASSERT_TRUE(QDir().mkpath(data));
        const QString file = MachineIdentity::keptFile(data);
        ASSERT_TRUE(c.make(file));

        // stderr is captured to learn whether stable reported setting a copy aside.
        testing::internal::CaptureStderr();
        const QString id = MachineIdentity::stable({home.file("none")}, data, 1000);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(eightHex.match(id).hasMatch()) << id.toStdString();
        // The file now is a plain, private file holding that identity, read on later starts.
        struct stat st {};
        // lstat rather than stat, so a link left in place would show up as a link and fail the
        // regular-file check.
        ASSERT_EQ(::lstat(QFile::encodeName(file).constData(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        // The repaired file must give back the same identity on the next call.
        EXPECT_EQ(MachineIdentity::stable({home.file("none")}, data, 1000), id);

        const QStringList kept = keptAside(data);
        EXPECT_EQ(kept.size(), c.keptAside ? 1 : 0) << kept.join(", ").toStdString();
        EXPECT_EQ(said.find("kept as") != std::string::npos, c.keptAside) << said;
        // Nothing else is left beside it, and nothing was written through a link.
        EXPECT_EQ(
            QDir(data)
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System)
                .size(),
            1 + kept.size());
    }
    // The link case must have replaced the link itself, not written through it.
    EXPECT_EQ(SmallFile::bytes(elsewhere, 100), QByteArray("89abcdef\n"));

    // What was kept aside holds what was there.
    const QString data = home.file("data-2");
    const QStringList kept = keptAside(data);
    ASSERT_EQ(kept.size(), 1);
    // The copy set aside keeps the damaged bytes unchanged.
    EXPECT_EQ(SmallFile::bytes(data + "/" + kept.first(), 100), QByteArray("not an identity\n"));
}

TEST(MachineIdentity, CopiesStartingAtOnceAgreeOnOneIdentity) {
    // Each round: an empty file a crashed start left, and several copies that find it at the
    // same moment. Every one of them must answer what the file ends up holding.
    TempHome home;
    // Thirty rounds give the race repeated chances to show itself.
    for (int round = 0; round < 30; ++round) {
        const QString data = home.file(QString("data-%1").arg(round));
        home.write(QString("data-%1/machine-identity").arg(round), "");
        // Six threads start on the same empty file at once. Each writes only its own answer slot.
        std::vector<QString> answers(6);
        std::vector<std::thread> copies;
        for (QString& answer : answers)
            copies.emplace_back([&answer, &home, data] {
                answer = MachineIdentity::stable({home.file("none")}, data, 1000);
            });
        for (std::thread& copy : copies)
            copy.join();
        // The kept file ends in a line break, so each answer plus '\n' must equal it, making all
        // six agree with each other and with the file.
        const auto kept = SmallFile::bytes(MachineIdentity::keptFile(data), 100);
        ASSERT_TRUE(kept);
        for (const QString& answer : answers)
            ASSERT_EQ(answer.toLatin1() + '\n', *kept) << "round " << round;
    }
}
