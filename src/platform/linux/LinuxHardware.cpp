/*
 * Fills a hardware report from files under sys, proc, etc and usr/lib roots, which the constructor
 * can replace. Every read goes through readFile, capped at 1 MiB, and most values then through
 * text, which strips trailing NULs and whitespace and turns empty into nullopt. The DMI fields
 * also drop known placeholder strings. parseCPUInfo and osReleaseValue parse file contents without
 * touching the file system, and memoryBytes sums online memory blocks before falling back to
 * MemTotal.
 */
#include "platform/linux/LinuxHardware.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <set>
#include <utility>

namespace platform {
namespace {

// Longer files are read only up to this size rather than failing.
constexpr qint64 kMaxFileBytes = 1 << 20;

std::optional<QByteArray> readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray text = f.read(kMaxFileBytes);
    // A read error discards even the data already read.
    if (f.error() != QFileDevice::NoError) return std::nullopt;
    return text;
}

// Firmware fields that vendors leave at their template's text.
bool isPlaceholder(const QString& value) {
    static const QStringList placeholders{
        QStringLiteral("to be filled by o.e.m."),
        QStringLiteral("default string"),
        QStringLiteral("system product name"),
        QStringLiteral("system version"),
        QStringLiteral("not specified"),
        QStringLiteral("not applicable"),
        QStringLiteral("none"),
        QStringLiteral("n/a"),
        QStringLiteral("o.e.m."),
        QStringLiteral("type1productconfigid"),
        QStringLiteral("0123456789"),
        QStringLiteral("x.x"),
    };
    // Compared after lowering the value, and only as a whole: "None Ltd" is kept.
    return placeholders.contains(value.toLower());
}

std::optional<QString> text(const std::optional<QByteArray>& raw) {
    if (!raw) return std::nullopt;
    QByteArray bytes = *raw;
    // Device-tree strings end with a NUL.
    while (bytes.endsWith('\0'))
        bytes.chop(1);
    const QString value = QString::fromUtf8(bytes).trimmed();
    if (value.isEmpty()) return std::nullopt;
    return value;
}

std::optional<QString> firmwareField(const QString& folder, const char* name) {
    auto value = text(readFile(folder + QLatin1Char('/') + QLatin1String(name)));
    if (!value || isPlaceholder(*value)) return std::nullopt;
    return value;
}

} // namespace

LinuxHardware::CPUInfo LinuxHardware::parseCPUInfo(const QByteArray& text) {
    CPUInfo info;
    std::optional<QString> modelName, hardware, cpuModel, processorName;
    // Distinct (physical id, core id) pairs; threads of one core repeat a pair and count once.
    // Example: blocks 0/0, 0/0 and 0/1 give 2 cores from 3 processors.
    std::set<std::pair<QByteArray, QByteArray>> cores;
    int processors = 0;
    QByteArray physicalID, coreID;
    bool hasPhysical = false, hasCore = false;

    // A pair is recorded only when a block gave both ids; the flags are then reset so ids never
    // carry into the next processor's block.
    const auto endBlock = [&] {
        if (hasPhysical && hasCore) cores.emplace(physicalID, coreID);
        hasPhysical = hasCore = false;
    };
    // Keeps the earliest non-empty value of a key; later processors' blocks do not overwrite it.
    const auto first = [](std::optional<QString>& slot, const QByteArray& value) {
        if (!slot && !value.isEmpty()) slot = QString::fromUtf8(value);
    };
    for (const QByteArray& rawLine : text.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty()) {
            endBlock();
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon < 0) continue;
        const QByteArray key = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        // "processor" opens the entry of one logical processor; "Processor" (capital P) is the
        // processor's name on older ARM kernels.
        if (key == "processor") {
            // A new "processor" line closes the previous block even without a blank line between
            // them.
            endBlock();
            ++processors;
        } else if (key == "physical id") {
            physicalID = value;
            hasPhysical = true;
        } else if (key == "core id") {
            coreID = value;
            hasCore = true;
        } else if (key == "model name") {
            first(modelName, value);
        } else if (key == "Hardware") {
            first(hardware, value);
        } else if (key == "cpu model") {
            first(cpuModel, value);
        } else if (key == "Processor") {
            first(processorName, value);
        }
    }
    endBlock();

    // Name sources in order of priority: model name, Hardware, cpu model, Processor.
    if (modelName)
        info.processor = modelName;
    else if (hardware)
        info.processor = hardware;
    else if (cpuModel)
        info.processor = cpuModel;
    else if (processorName)
        info.processor = processorName;
    // simplified also collapses runs of inner whitespace into single spaces.
    if (info.processor) *info.processor = info.processor->simplified();

    // Threads of one core share its (package, core) pair; without those every logical
    // processor is a core of its own.
    if (!cores.empty())
        info.physicalCores = int(cores.size());
    else if (processors > 0)
        info.physicalCores = processors;
    return info;
}

std::optional<QString> LinuxHardware::osReleaseValue(const QByteArray& text, const QString& key) {
    for (const QByteArray& rawLine : text.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // eq <= 0 skips lines without '=' or starting with it; the key must match exactly, and the
        // first matching line decides.
        if (eq <= 0 || line.left(eq) != key) continue;
        QString value = line.mid(eq + 1);
        // Quotes are stripped only when both ends carry the same quote. Inside double quotes a
        // backslash makes the next character literal, a final lone backslash is kept, and
        // single-quoted text keeps its backslashes.
        if (value.size() >= 2 &&
            (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
            value.back() == value.front()) {
            const QChar quote = value.front();
            value = value.mid(1, value.size() - 2);
            if (quote == QLatin1Char('"')) {
                QString out;
                for (qsizetype i = 0; i < value.size(); ++i) {
                    if (value[i] == QLatin1Char('\\') && i + 1 < value.size()) ++i;
                    out += value[i];
                }
                value = out;
            }
        }
        value = value.trimmed();
        // A key present with an empty value counts as absent.
        if (value.isEmpty()) return std::nullopt;
        return value;
    }
    return std::nullopt;
}

std::optional<qint64> LinuxHardware::memoryBytes() const {
    // Online memory blocks add up to what is installed (as the memory tools count it).
    const QString blocks = roots_.sys + QStringLiteral("/devices/system/memory");
    if (auto sizeText = text(readFile(blocks + QStringLiteral("/block_size_bytes")))) {
        bool ok = false;
        // The block size is hexadecimal: "8000000" is 134217728 bytes (128 MiB), so 16 online
        // blocks give 2 GiB.
        const qint64 blockSize = sizeText->toLongLong(&ok, 16);
        if (ok && blockSize > 0) {
            qint64 online = 0;
            static const QRegularExpression block(QStringLiteral("^memory\\d+$"));
            for (const QString& name : QDir(blocks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                if (!block.match(name).hasMatch()) continue;
                const auto state = text(readFile(blocks + '/' + name + QStringLiteral("/online")));
                // A block whose online file cannot be read counts as online.
                if (!state || *state == QLatin1String("1")) ++online;
            }
            // With no online blocks counted, the code falls through to MemTotal.
            if (online > 0) return online * blockSize;
        }
    }
    const auto meminfo = readFile(roots_.proc + QStringLiteral("/meminfo"));
    if (!meminfo) return std::nullopt;
    for (const QByteArray& line : meminfo->split('\n')) {
        if (!line.startsWith("MemTotal:")) continue;
        // MemTotal is in kB: "MemTotal: 16318480 kB" gives 16710123520 bytes.
        const QList<QByteArray> f = line.simplified().split(' ');
        bool ok = false;
        const qint64 kb = f.size() >= 2 ? f[1].toLongLong(&ok) : 0;
        if (ok && kb > 0) return kb * 1024;
    }
    return std::nullopt;
}

Hardware::Report LinuxHardware::report() {
    Report r;
    const QString dmi = roots_.sys + QStringLiteral("/class/dmi/id");
    r.productFamily = firmwareField(dmi, "product_family");
    r.productName = firmwareField(dmi, "product_name");
    r.productVersion = firmwareField(dmi, "product_version");
    // The board model gets no placeholder filtering.
    r.boardModel = text(readFile(roots_.sys + QStringLiteral("/firmware/devicetree/base/model")));

    if (const auto cpuinfo = readFile(roots_.proc + QStringLiteral("/cpuinfo"))) {
        const CPUInfo info = parseCPUInfo(*cpuinfo);
        r.processor = info.processor;
        r.physicalCores = info.physicalCores;
    }
    r.memoryBytes = memoryBytes();

    auto osRelease = readFile(roots_.etc + QStringLiteral("/os-release"));
    // The usr/lib file is read only when the etc one cannot be opened or read.
    if (!osRelease) osRelease = readFile(roots_.usrLib + QStringLiteral("/os-release"));
    if (osRelease) {
        // The format's own default for a file that names no system.
        r.osName =
            osReleaseValue(*osRelease, QStringLiteral("NAME")).value_or(QStringLiteral("Linux"));
        // VERSION_ID has no default and stays empty when missing.
        r.osVersion = osReleaseValue(*osRelease, QStringLiteral("VERSION_ID"));
    }
    r.kernelRelease = text(readFile(roots_.proc + QStringLiteral("/sys/kernel/osrelease")));
    return r;
}

} // namespace platform
