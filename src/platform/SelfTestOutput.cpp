/*
 * Writes self-test result lines straight to stdout, flushing after each line so that earlier lines
 * are already out if the process stops early.
 */
#include "platform/SelfTestOutput.h"

#include <cstdio>

namespace SelfTestOutput {

bool report(const QString& prefix, const QString& label, bool passed) {
    // Some self-tests name their cases without a prefix.
    const QString head = prefix.isEmpty() ? QString() : prefix + QStringLiteral(": ");
    const QByteArray line =
        (QString::fromLatin1(passed ? "PASS " : "FAIL ") + head + label + u'\n').toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
    return passed;
}

bool reportCases(const QString& prefix, const std::vector<Case>& cases) {
    bool all = true;
    for (const auto& [label, check] : cases)
        all = report(prefix, QString::fromUtf8(label), check()) && all;
    return all;
}

} // namespace SelfTestOutput
