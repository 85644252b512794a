// Replacing a file whole or not at all: under a file size limit, and refused at the last step;
// and the leftovers of saves that were killed are swept by the next one.

#include "platform/AtomicFile.h"

#include "support/FileSizeLimit.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void put(const QString& path, const QByteArray& bytes, mode_t mode) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

mode_t modeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Everything in the folder: a failed write leaves no temporary file behind.
QStringList namesIn(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Sets what is at `path` (never followed) to have been changed `seconds` ago.
void age(const QString& path, int seconds) {
    struct timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    ASSERT_EQ(
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

} // namespace

TEST(AtomicFile, AWriteCutShortByTheDiskKeepsTheOldFileAndSaysSo) {
    QTemporaryDir dir;
    const QString kept = dir.filePath("kept.json");
    const QString small = dir.filePath("small.json");
    put(kept, R"({"keep":1})", 0640);
    put(small, R"({"old":1})", 0640);

    // Past the limit a write stops short and then fails: what the disk does when it is full.
    const int status = underFileSizeLimit(4096, [&] {
        const auto cut = AtomicFile::replace(kept, QByteArray(64 * 1024, 'x'));
        if (!cut) return 1; // reported as a success
        if (!cut->startsWith("cannot write " + kept + ": ")) return 2;
        if (AtomicFile::replace(small, R"({"new":2})")) return 3; // within the limit: written
        return 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(contents(kept), R"({"keep":1})");
    EXPECT_EQ(modeOf(kept), 0640u);
    EXPECT_EQ(contents(small), R"({"new":2})");
    EXPECT_EQ(modeOf(small), 0640u); // the replaced file's mode
    EXPECT_EQ(namesIn(dir.path()), (QStringList{"kept.json", "small.json"}));
}

TEST(AtomicFile, ARefusalAtTheLastStepLeavesTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.json");
    put(path, "old", 0600);
    off_t seen = -1;
    AtomicFile::Options options;
    options.beforeReplace = [&](const struct stat& written) {
        seen = written.st_size;
        return false;
    };
    const auto error = AtomicFile::replace(path, "new and longer", options);
    ASSERT_TRUE(error);
    EXPECT_EQ(seen, off_t(14)); // called once every byte was on disk
    EXPECT_EQ(contents(path), "old");
    EXPECT_EQ(namesIn(dir.path()), QStringList{"settings.json"});

    options.beforeReplace = [](const struct stat&) { return true; };
    EXPECT_FALSE(AtomicFile::replace(path, "new", options));
    EXPECT_EQ(contents(path), "new");
}

TEST(AtomicFile, ASaveSweepsItsOwnFilesLeftoversOnly) {
    QTemporaryDir dir, elsewhere;
    const QString path = dir.filePath("settings.json");
    put(path, "old", 0600);
    const QString mine = elsewhere.filePath("mine.txt");
    put(mine, "the person's", 0644);
    age(mine, 120);
    // Left by saves killed two minutes ago: removed.
    put(dir.filePath(".settings.json.tolvenor-k3j2x9.tmp"), "half", 0600);
    age(dir.filePath(".settings.json.tolvenor-k3j2x9.tmp"), 120);
    // Another writer may be mid-save: kept.
    put(dir.filePath(".settings.json.tolvenor-fresh1.tmp"), "writing", 0600);
    // Another file's, a name that only looks alike, a link and a folder: kept, however old.
    const QStringList kept{".other.json.tolvenor-abc.tmp", ".settings.json.tolvenor-a.b.tmp",
                           ".settings.json.tolvenor-link.tmp", ".settings.json.tolvenor-dir.tmp"};
    put(dir.filePath(kept[0]), "other", 0600);
    put(dir.filePath(kept[1]), "alike", 0600);
    ASSERT_TRUE(QFile::link(mine, dir.filePath(kept[2])));
    ASSERT_TRUE(QDir(dir.path()).mkdir(kept[3]));
    for (const QString& name : kept)
        age(dir.filePath(name), 120);

    EXPECT_FALSE(AtomicFile::replace(path, "new"));
    EXPECT_EQ(contents(path), "new");
    QStringList expected = kept;
    expected << ".settings.json.tolvenor-fresh1.tmp"
             << "settings.json";
    expected.sort();
    QStringList names = namesIn(dir.path());
    names.sort();
    EXPECT_EQ(names, expected);
    EXPECT_EQ(contents(mine), "the person's");
}
