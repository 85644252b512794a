/*
 * Builds a fake machine's files in a temporary folder and checks the report LinuxHardware gives:
 * product names from the DMI files, processor name and physical core count from cpuinfo, memory
 * from online memory blocks or else MemTotal, system name and version from os-release, and the
 * kernel release. The Roots fields point each system folder into the fixture, so the files written
 * here are the ones read. The parsers parseCPUInfo and osReleaseValue are also tested directly on
 * text.
 */
#include "platform/linux/LinuxHardware.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using platform::LinuxHardware;

namespace {

// A machine's files under one private folder.
class Machine {
public:
    // The roots are set before any file exists; a file never written stays absent, and so does its
    // fact.
    Machine() {
        roots.sys = dir_.path() + "/sys";
        roots.proc = dir_.path() + "/proc";
        roots.etc = dir_.path() + "/etc";
        roots.usrLib = dir_.path() + "/usr/lib";
    }
    void write(const QString& path, const QByteArray& text) {
        // Parent folders are made first; a failed open writes nothing and does not fail the test.
        const QString full = dir_.path() + '/' + path;
        QDir().mkpath(QFileInfo(full).path());
        QFile f(full);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(text);
    }
    // A new LinuxHardware is built on every call, so files written between calls are seen.
    platform::Hardware::Report report() { return LinuxHardware(roots).report(); }

    LinuxHardware::Roots roots;

private:
    QTemporaryDir dir_;
};

// Four logical processors but only two (physical id, core id) pairs, (0,0) and (0,1), because
// threads share core ids; the expected core count is 2.
const QByteArray kIntelCPUInfo = R"(processor	: 0
vendor_id	: GenuineIntel
model name	: 11th Gen Intel(R) Core(TM) i7-1185G7 @ 3.00GHz
physical id	: 0
core id		: 0

processor	: 1
model name	: 11th Gen Intel(R) Core(TM) i7-1185G7 @ 3.00GHz
physical id	: 0
core id		: 1

processor	: 2
model name	: 11th Gen Intel(R) Core(TM) i7-1185G7 @ 3.00GHz
physical id	: 0
core id		: 0

processor	: 3
model name	: 11th Gen Intel(R) Core(TM) i7-1185G7 @ 3.00GHz
physical id	: 0
core id		: 1
)";

} // namespace

TEST(LinuxHardware, ALaptopDescribedFromItsFiles) {
    Machine m;
    m.write("sys/class/dmi/id/product_family", "ThinkPad X1 Carbon Gen 9\n");
    m.write("sys/class/dmi/id/product_name", "20XWCTO1WW\n");
    m.write("sys/class/dmi/id/product_version", "ThinkPad X1 Carbon Gen 9\n");
    m.write("proc/cpuinfo", kIntelCPUInfo);
    // The block size is hexadecimal: 0x8000000 is 134217728 bytes, 128 MiB.
    m.write("sys/devices/system/memory/block_size_bytes", "8000000\n");
    for (int i = 0; i < 128; ++i) // 128 blocks of 128 MiB: 16 GiB
        m.write(QStringLiteral("sys/devices/system/memory/memory%1/online").arg(i), "1\n");
    m.write("sys/devices/system/memory/memory200/online", "0\n"); // offline: not counted
    // MemTotal gives 15999908 KiB, just under 16 GiB, yet the expected memory is the block sum, so
    // online blocks win when present.
    m.write("proc/meminfo", "MemTotal:       15999908 kB\n");
    // The system name comes from NAME, not PRETTY_NAME.
    m.write("etc/os-release", "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian "
                              "GNU/Linux\"\nVERSION_ID=\"12\"\n");
    m.write("proc/sys/kernel/osrelease", "6.1.0-18-amd64\n");

    // Facts not set here, such as boardModel, are expected absent.
    platform::Hardware::Report expected;
    expected.productFamily = "ThinkPad X1 Carbon Gen 9";
    expected.productName = "20XWCTO1WW";
    expected.productVersion = "ThinkPad X1 Carbon Gen 9";
    expected.processor = "11th Gen Intel(R) Core(TM) i7-1185G7 @ 3.00GHz";
    expected.physicalCores = 2;
    expected.memoryBytes = qint64(16) << 30;
    expected.osName = "Debian GNU/Linux";
    expected.osVersion = "12";
    expected.kernelRelease = "6.1.0-18-amd64";
    EXPECT_EQ(m.report(), expected);
}

TEST(LinuxHardware, MissingFilesLeaveTheirFactsAbsent) {
    Machine m;
    // With an empty folder every fact is absent, so the report equals a default one.
    EXPECT_EQ(m.report(), platform::Hardware::Report{});

    // A board without firmware tables: the device tree names it. Memory from MemTotal; the
    // system's file in its second place, naming no version.
    m.write("sys/firmware/devicetree/base/model",
            QByteArray("Raspberry Pi 4 Model B Rev 1.4\0", 31));
    m.write("proc/meminfo", "MemTotal:        3884008 kB\nMemFree: 1 kB\n");
    m.write("usr/lib/os-release", "NAME=Arch\nID=arch\n");
    const auto r = m.report();
    EXPECT_FALSE(r.productFamily);
    EXPECT_FALSE(r.productName);
    EXPECT_EQ(r.boardModel, QStringLiteral("Raspberry Pi 4 Model B Rev 1.4"));
    // With no memory block files, MemTotal in KiB times 1024 is used.
    EXPECT_EQ(r.memoryBytes, qint64(3884008) * 1024);
    EXPECT_EQ(r.osName, QStringLiteral("Arch"));
    EXPECT_FALSE(r.osVersion);
    EXPECT_FALSE(r.kernelRelease);
}

TEST(LinuxHardware, FirmwarePlaceholdersAreNoNames) {
    Machine m;
    // Firmware filler strings and whitespace-only values read as no name.
    m.write("sys/class/dmi/id/product_family", "To Be Filled By O.E.M.\n");
    m.write("sys/class/dmi/id/product_name", "System Product Name\n");
    m.write("sys/class/dmi/id/product_version", "  \n");
    const auto r = m.report();
    EXPECT_FALSE(r.productFamily);
    EXPECT_FALSE(r.productName);
    EXPECT_FALSE(r.productVersion);
}

TEST(LinuxHardware, ProcessorNameAndPhysicalCores) {
    // Physical ids 0 and 1 with the same core id are two cores. ARM text without core ids counts
    // each processor, four here, and names the processor from Hardware. A capital-P Processor line
    // gives the name on old ARM. Text with no processor lines gives neither fact.
    struct Case {
        const char* what;
        QByteArray text;
        std::optional<QString> processor;
        std::optional<int> cores;
    } cases[] = {
        {"threads share their core", kIntelCPUInfo,
         QStringLiteral("11th Gen Intel(R) Core(TM) i7-1185G7 @ 3.00GHz"), 2},
        {"two packages",
         "processor : 0\nphysical id : 0\ncore id : 0\n\nprocessor : 1\nphysical id : 1\ncore "
         "id : 0\n",
         std::nullopt, 2},
        {"ARM: every processor a core, the board's name",
         "processor\t: 0\nBogoMIPS\t: 108.00\n\nprocessor\t: 1\n\nprocessor\t: 2\n\nprocessor\t: "
         "3\n\nHardware\t: BCM2835\nModel\t: Raspberry Pi 4\n",
         QStringLiteral("BCM2835"), 4},
        {"old ARM names the processor with a capital P",
         "Processor\t: ARMv7 Processor rev 4 (v7l)\nprocessor\t: 0\n",
         QStringLiteral("ARMv7 Processor rev 4 (v7l)"), 1},
        {"nothing useful", "flags : fpu\n\n", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto info = LinuxHardware::parseCPUInfo(c.text);
        EXPECT_EQ(info.processor, c.processor) << c.what;
        EXPECT_EQ(info.physicalCores, c.cores) << c.what;
    }
}

TEST(LinuxHardware, OsReleaseValues) {
    // Comments are skipped; double or single quotes are removed and backslash escapes undone; an
    // empty value counts as absent.
    const QByteArray text = "# comment\nNAME=\"Ubuntu\"\nVERSION_ID='24.04'\nID=ubuntu\n"
                            "PRETTY_NAME=\"Say \\\"hi\\\"\"\nEMPTY=\"\"\n";
    EXPECT_EQ(LinuxHardware::osReleaseValue(text, "NAME"), QStringLiteral("Ubuntu"));
    EXPECT_EQ(LinuxHardware::osReleaseValue(text, "VERSION_ID"), QStringLiteral("24.04"));
    EXPECT_EQ(LinuxHardware::osReleaseValue(text, "ID"), QStringLiteral("ubuntu"));
    EXPECT_EQ(LinuxHardware::osReleaseValue(text, "PRETTY_NAME"), QStringLiteral("Say \"hi\""));
    EXPECT_FALSE(LinuxHardware::osReleaseValue(text, "EMPTY"));
    // Keys match whole, so VERSION does not find VERSION_ID.
    EXPECT_FALSE(LinuxHardware::osReleaseValue(text, "VERSION"));
}
