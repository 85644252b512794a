/*
 * Tests how LinuxHostStatistics reads procfs files: /proc/stat into CpuTicks, pressure/memory into
 * a pressure level, meminfo into used, installed and swap memory, uptime, and statvfs into the
 * startup volume. The static parsers are tried on text, an instance is pointed at a fixture folder
 * whose files can be rewritten between calls, and the last test reads the running machine.
 */
#include "platform/linux/LinuxHostStatistics.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/statvfs.h>

using platform::CpuTicks;
using platform::LinuxHostStatistics;
namespace Level = platform::MemoryPressureLevel;

namespace {

// A procfs folder of fixture files.
class ProcFixture {
public:
    // QTemporaryDir replaces the XXXXXX with unique characters and removes the folder when the
    // fixture is destroyed.
    ProcFixture() : dir_(QDir::tempPath() + "/tolvenor-proc-XXXXXX") {}
    QString root() const { return dir_.path(); }
    void write(const QString& name, const QByteArray& text) {
        const QString path = root() + "/" + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        // An ASSERT inside this void helper fails the test and leaves the helper early.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

private:
    QTemporaryDir dir_;
};

// Used memory is MemTotal minus MemAvailable, not MemFree: (16318440 − 12582912) × 1024.
const QByteArray kMeminfo = "MemTotal:       16318440 kB\n"
                            "MemFree:         9123456 kB\n"
                            "MemAvailable:   12582912 kB\n"
                            "Buffers:          123456 kB\n"
                            "SwapCached:            0 kB\n"
                            "SwapTotal:       2097152 kB\n"
                            "SwapFree:        1572864 kB\n"
                            "HugePages_Total:       0\n";

} // namespace

TEST(LinuxHostStatistics, ProcessorTimeFromTheFirstStatLine) {
    // From the first row: system adds system, irq, softirq and steal, 20 + 3 + 2 + 1 = 26; idle
    // adds iowait, 1000 + 7 = 1007; guest fields are not added. In the overflow row 4294967300 −
    // 2^32 = 4. The summary line must come first with at least four non-negative numbers.
    struct Case {
        const char* text;
        std::optional<CpuTicks> expected; // user, system, idle, nice
    } cases[] = {
        // user nice system idle iowait irq softirq steal guest guest_nice
        {"cpu  100 5 20 1000 7 3 2 1 50 4\ncpu0 1 2 3 4 5 6 7 8 9 10\n",
         CpuTicks{100, 26, 1007, 5}},
        // An old kernel's line stops after idle.
        {"cpu 10 1 2 30\n", CpuTicks{10, 2, 30, 1}},
        // 64-bit counters are cut to 32 bits; differences modulo 2^32 stay right.
        {"cpu 4294967300 0 0 0 0 0 0 0\n", CpuTicks{4, 0, 0, 0}},
        {"cpu0 1 2 3 4\n", std::nullopt}, // no summary line first
        {"cpu 1 2 3\n", std::nullopt},
        {"cpu 1 2 x 4\n", std::nullopt},
        {"cpu 1 -2 3 4\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LinuxHostStatistics::parseStat(c.text), c.expected) << c.text;
}

TEST(LinuxHostStatistics, PressureLevelFromTheTenSecondAverages) {
    // Only avg10 counts. A some value of 10.00 is a warning while 9.99 stays normal, and the fifth
    // row reaches critical through the full line alone. Unreadable or empty text reads normal.
    struct Case {
        const char* text;
        int32_t expected;
    } cases[] = {
        {"some avg10=0.00 avg60=0.00 avg300=0.00 total=0\n"
         "full avg10=0.00 avg60=0.00 avg300=0.00 total=0\n",
         Level::normal},
        {"some avg10=9.99 avg60=40.00 avg300=0.00 total=0\n"
         "full avg10=9.99 avg60=40.00 avg300=0.00 total=0\n",
         Level::normal}, // only the last ten seconds count
        {"some avg10=10.00 avg60=0.00 avg300=0.00 total=9\n"
         "full avg10=2.50 avg60=0.00 avg300=0.00 total=1\n",
         Level::warning},
        {"some avg10=35.10 avg60=0.00 avg300=0.00 total=9\n"
         "full avg10=10.00 avg60=0.00 avg300=0.00 total=1\n",
         Level::critical},
        {"full avg10=50.00 avg60=0.00 avg300=0.00 total=1\n", Level::critical},
        {"some avg10=abc avg60=0.00\n", Level::normal},
        {"garbage\n", Level::normal},
        {"", Level::normal},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LinuxHostStatistics::parsePressure(c.text), c.expected) << c.text;
}

TEST(LinuxHostStatistics, ReadsTheFixtureFiles) {
    ProcFixture proc;
    // The zero guest fields give the same ticks as the parser row, and the intr line is ignored.
    proc.write("stat", "cpu  100 5 20 1000 7 3 2 1 0 0\nintr 1 2 3\n");
    proc.write("meminfo", kMeminfo);
    proc.write("pressure/memory", "some avg10=12.00 avg60=0.00 avg300=0.00 total=0\n"
                                  "full avg10=1.00 avg60=0.00 avg300=0.00 total=0\n");
    // The first uptime field is the uptime in seconds.
    proc.write("uptime", "1926.45 11614.85\n");
    LinuxHostStatistics host(proc.root());

    EXPECT_EQ(host.cpuLoad(), (CpuTicks{100, 26, 1007, 5}));
    EXPECT_EQ(host.usedMemory(), (16318440ull - 12582912ull) * 1024);
    EXPECT_EQ(host.physicalMemory(), 16318440ull * 1024);
    const auto swap = host.swapUsage();
    ASSERT_TRUE(swap);
    EXPECT_EQ(swap->total, 2097152ull * 1024);
    EXPECT_EQ(swap->available, 1572864ull * 1024);
    // Swap used is SwapTotal minus SwapFree.
    EXPECT_EQ(swap->used, (2097152ull - 1572864ull) * 1024);
    // The some avg10 of 12.00 gives a warning.
    EXPECT_EQ(host.memoryPressureLevel(), Level::warning);
    EXPECT_EQ(host.uptime(), 1926.45);
}

TEST(LinuxHostStatistics, MissingOrBrokenFilesReadAsNothing) {
    ProcFixture proc;
    LinuxHostStatistics host(proc.root());
    // No files at all: a kernel without pressure stall information reads normal.
    EXPECT_EQ(host.cpuLoad(), std::nullopt);
    EXPECT_EQ(host.usedMemory(), std::nullopt);
    EXPECT_EQ(host.physicalMemory(), std::nullopt);
    EXPECT_EQ(host.swapUsage(), std::nullopt);
    EXPECT_EQ(host.uptime(), std::nullopt);
    EXPECT_EQ(host.memoryPressureLevel(), Level::normal);

    // A kernel too old for MemAvailable gives no used figure rather than a made-up one;
    // swap and the installed size still read.
    proc.write("meminfo", "MemTotal: 1024 kB\nMemFree: 512 kB\nSwapTotal: 0 kB\nSwapFree: 0 kB\n");
    EXPECT_EQ(host.usedMemory(), std::nullopt);
    EXPECT_EQ(host.physicalMemory(), 1024ull * 1024);
    EXPECT_EQ(host.swapUsage(), (platform::SwapUsage{0, 0, 0}));

    // Unreadable MemTotal leaves used memory absent even with MemAvailable present; without swap
    // lines, swap is absent.
    proc.write("meminfo", "MemTotal: lots kB\nMemAvailable: 1 kB\n");
    EXPECT_EQ(host.usedMemory(), std::nullopt);
    EXPECT_EQ(host.swapUsage(), std::nullopt);

    // NaN and negative uptimes are rejected.
    proc.write("uptime", "nan 3\n");
    EXPECT_EQ(host.uptime(), std::nullopt);
    proc.write("uptime", "-5 3\n");
    EXPECT_EQ(host.uptime(), std::nullopt);
}

TEST(LinuxHostStatistics, StartupVolumeFromStatvfs) {
    QTemporaryDir dir;
    struct statvfs s {};
    // The test calls statvfs itself to get the expected size, f_blocks × f_frsize.
    ASSERT_EQ(::statvfs(QFile::encodeName(dir.path()).constData(), &s), 0);
    const auto volume = LinuxHostStatistics("/proc", dir.path()).startupVolume();
    ASSERT_TRUE(volume);
    ASSERT_TRUE(volume->total);
    ASSERT_TRUE(volume->availableForImportantUsage);
    EXPECT_EQ(*volume->total, int64_t(uint64_t(s.f_blocks) * s.f_frsize));
    EXPECT_GT(*volume->total, 0);
    EXPECT_LE(*volume->availableForImportantUsage, *volume->total);

    // A path that does not exist gives no volume at all.
    EXPECT_EQ(LinuxHostStatistics("/proc", dir.path() + "/missing").startupVolume(), std::nullopt);
}

TEST(LinuxHostStatistics, ReadsThisMachine) {
    // A default-constructed instance reads the running machine.
    LinuxHostStatistics host;
    const auto a = host.cpuLoad();
    ASSERT_TRUE(a);
    // The counters are widened to 64 bits before adding so the sum of four fields cannot wrap.
    EXPECT_GT(uint64_t(a->user) + a->system + a->idle + a->nice, 0u);
    const auto used = host.usedMemory();
    const auto total = host.physicalMemory();
    ASSERT_TRUE(used && total);
    EXPECT_GT(*used, 0u);
    EXPECT_LT(*used, *total);
    EXPECT_TRUE(host.swapUsage());
    EXPECT_GT(host.uptime().value_or(0), 0);
    const int32_t level = host.memoryPressureLevel();
    EXPECT_TRUE(level == Level::normal || level == Level::warning || level == Level::critical);
    EXPECT_TRUE(host.startupVolume());
}
