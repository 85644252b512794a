#include "awake/ProcessLines.h"

#include <optional>
#include <QStringList>

namespace ProcessLines {
namespace {

// A signed 32-bit decimal number and nothing else (no blanks around it).
std::optional<int32_t> decimal(QStringView text) {
    const QStringView digits = text.startsWith(u'-') || text.startsWith(u'+') ? text.mid(1) : text;
    if (digits.isEmpty()) return std::nullopt;
    for (QChar c : digits)
        if (c < u'0' || c > u'9') return std::nullopt;
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok) return std::nullopt;
    return int32_t(value);
}

} // namespace

std::vector<Line> parse(const QString& output, int32_t skipPid) {
    std::vector<Line> out;
    const QStringList lines = output.split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        qsizetype i = 0;
        while (i < line.size() && line[i] == u' ')
            ++i;
        qsizetype end = line.indexOf(u' ', i);
        if (end < 0) end = line.size();
        const auto pid = decimal(QStringView(line).mid(i, end - i));
        if (!pid || *pid == skipPid) continue;
        while (end < line.size() && line[end] == u' ')
            ++end;
        out.push_back({*pid, line.mid(end)});
    }
    return out;
}

QString executable(const QString& rest) {
    const QString trimmed = rest.trimmed();
    const qsizetype space = trimmed.indexOf(u' ');
    QString word = space < 0 ? trimmed : trimmed.left(space);
    if (!word.contains(u'\\')) return word;
    word.replace(QStringLiteral("\\040"), QStringLiteral(" "));
    word.replace(QStringLiteral("\\134"), QStringLiteral("\\"));
    return word;
}

} // namespace ProcessLines
