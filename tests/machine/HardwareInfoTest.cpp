/*
 * Checks how a hardware report becomes a description and how loading runs. describe() turns report
 * fields into name, model, chip, cores, memory and OS text, takes the product name as the name
 * when there is no family, and returns nothing for an empty report. load() reads the report at
 * most once on a pool thread, and current() shows the result only after the main thread has taken
 * it in. Runtime::inert stops the read altogether.
 */
#include "machine/HardwareInfo.h"
#include "platform/fake/FakeHardware.h"
#include "platform/Runtime.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <QThreadPool>

using Report = platform::Hardware::Report;

TEST(HardwareInfo, DescriptionFromAReport) {
    Report full;
    full.productFamily = "ThinkPad X1 Carbon Gen 9";
    full.productName = "20XWCTO1WW";
    full.productVersion = "ThinkPad X1 Carbon Gen 9";
    full.processor = "11th Gen Intel(R) Core(TM) i7-1185G7 @ 3.00GHz";
    full.physicalCores = 4;
    // 16 << 30 bytes is 16 GiB, which the description shows as "16 GB".
    full.memoryBytes = qint64(16) << 30;
    full.osName = "Debian GNU/Linux";
    full.osVersion = "12";
    full.kernelRelease = "6.1.0-18-amd64";
    HardwareDesc expected;
    expected.name = "ThinkPad X1 Carbon Gen 9";
    expected.model = "20XWCTO1WW";
    expected.chip = "11th Gen Intel(R) Core(TM) i7-1185G7 @ 3.00GHz";
    expected.cores = 4;
    expected.memory = "16 GB";
    expected.os = "Debian GNU/Linux 12 (6.1.0-18-amd64)";
    EXPECT_EQ(HardwareInfo::describe(full), expected);

    // Without a family the product name is the name, and the version the model.
    Report noFamily;
    noFamily.productName = "XPS 13 9310";
    noFamily.productVersion = "A05";
    auto d = HardwareInfo::describe(noFamily);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->name, QStringLiteral("XPS 13 9310"));
    EXPECT_EQ(d->model, QStringLiteral("A05"));

    Report board;
    board.boardModel = "Raspberry Pi 4 Model B Rev 1.4";
    // 3884008 × 1024 bytes is about 3.70 GiB. The description still reads "4 GB", so the figure is
    // not cut down to 3.
    board.memoryBytes = qint64(3884008) * 1024; // MemTotal of a 4 GB board
    board.osName = "Arch Linux";
    d = HardwareInfo::describe(board);
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->name);
    EXPECT_EQ(d->model, QStringLiteral("Raspberry Pi 4 Model B Rev 1.4"));
    EXPECT_EQ(d->memory, QStringLiteral("4 GB"));
    EXPECT_EQ(d->os, QStringLiteral("Arch Linux ()")); // the kernel release unknown
    EXPECT_FALSE(d->cores);

    EXPECT_FALSE(HardwareInfo::describe(Report{}));
}

TEST(HardwareInfo, LoadsOnceOffTheMainThread) {
    platform::FakeHardware fake;
    platform::Hardware::install(&fake);
    HardwareInfo::reset();
    Report r;
    r.processor = "Chip";
    fake.setReport(r);

    Runtime::inert = true;
    // An inert load reads nothing: reads() stays 0 even after the pool has drained.
    HardwareInfo::load();
    Runtime::inert = false;
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(fake.reads(), 0);

    HardwareInfo::load();
    HardwareInfo::load();
    EXPECT_FALSE(HardwareInfo::current()); // stored on the main thread, later
    ASSERT_TRUE(waitUntil([] { return HardwareInfo::current().has_value(); }));
    EXPECT_EQ(HardwareInfo::current()->chip, QStringLiteral("Chip"));
    // Two loads in a row cause a single read of the report.
    EXPECT_EQ(fake.reads(), 1);

    // A report that tells nothing leaves the description absent.
    HardwareInfo::reset();
    fake.setReport(Report{});
    HardwareInfo::load();
    QThreadPool::globalInstance()->waitForDone();
    // Processing events lets the main-thread hand-over run. An empty report still leaves current()
    // absent.
    QCoreApplication::processEvents();
    EXPECT_FALSE(HardwareInfo::current());

    HardwareInfo::reset();
    platform::Hardware::install(nullptr);
}
