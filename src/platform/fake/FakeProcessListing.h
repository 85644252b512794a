#pragma once
#include "platform/ProcessListing.h"
#include "platform/ProcessTable.h"

#include <mutex>
#include <optional>
#include <QString>
#include <QStringList>

namespace platform {

// A listing that a test sets; null means no listing could be made.
class FakeProcessListing : public ProcessListing {
public:
    void set(std::shared_ptr<const ProcessPass> pass) {
        std::lock_guard lock(mutex_);
        pass_ = std::move(pass);
    }
    // The processes of lines as a process lister prints them, "<pid> <executable> <command
    // line>"; absent gives no listing. See `passOf`.
    void set(const std::optional<QString>& lines) { set(lines ? passOf(*lines) : nullptr); }
    std::shared_ptr<const ProcessPass> pass() override {
        std::lock_guard lock(mutex_);
        return pass_;
    }

    // One reading per line: leading spaces skipped, the pid up to the next space (a line whose
    // pid does not read is left out), then the executable (a path when it holds a "/", else
    // the short name; "\040" and "\134" stand for a space and a backslash in it), then the
    // command line, whose words are the arguments.
    static std::shared_ptr<const ProcessPass> passOf(const QString& lines) {
        std::vector<ProcessReading> readings;
        for (const QString& line : lines.split(u'\n', Qt::SkipEmptyParts)) {
            qsizetype i = 0;
            while (i < line.size() && line[i] == u' ')
                ++i;
            qsizetype end = line.indexOf(u' ', i);
            if (end < 0) end = line.size();
            bool ok = false;
            const int pid = QStringView(line).mid(i, end - i).toInt(&ok);
            if (!ok) continue;
            const QString rest = line.mid(end).trimmed();
            const qsizetype space = rest.indexOf(u' ');
            QString executable = space < 0 ? rest : rest.left(space);
            executable.replace(QStringLiteral("\\040"), QStringLiteral(" "));
            executable.replace(QStringLiteral("\\134"), QStringLiteral("\\"));
            ProcessReading r;
            r.pid = pid;
            if (executable.contains(u'/'))
                r.path = executable;
            else
                r.shortName = executable;
            r.command = space < 0 ? QString() : rest.mid(space + 1);
            readings.push_back(std::move(r));
        }
        return ProcessPass::of(std::move(readings));
    }

private:
    std::mutex mutex_;
    std::shared_ptr<const ProcessPass> pass_;
};

} // namespace platform
