#pragma once
// What a reader looks for anywhere in a process's command line, found in the whole line where
// the process table kept only the start of a long one: the whole line is read again once per
// program reading (`ProcessReading::programStamp`), and only the answer is kept, so no long
// line is held. Bounded in bytes as `StampMemo` is. Reads the system: not for the UI thread.

#include "platform/ProcessTable.h"
#include "platform/StampMemo.h"

#include <functional>
#include <QString>

namespace platform {

template <typename T> class WholeLineAnswers {
public:
    using Ask = std::function<T(const QString& command)>;

    explicit WholeLineAnswers(size_t maxBytes, std::function<size_t(const T&)> extraBytes = {})
        : memo_(maxBytes, std::move(extraBytes)) {}

    // `ask` of the command line of `pid`, given `command`, the text a command-line read gave
    // for it (`CommandLines::of`). Where the table's newest pass holds that text as the cut
    // start of the pid's line, `ask` runs on the whole line instead; any other text is asked as
    // it stands (a line the table kept whole, a process too young for the pass).
    T of(int32_t pid, const QString& command, const Ask& ask) {
        ProcessTable& table = ProcessTable::current();
        const auto pass = table.latest();
        const ProcessReading* r = pass ? pass->find(pid) : nullptr;
        if (!r || !r->commandCut || r->command != command) return ask(command);
        if (auto known = memo_.find(pid, r->programStamp)) return *known;
        WholeCommand whole;
        // Gone, or another program since: the start is all there is to ask, under this stamp.
        T answer = ask(table.wholeCommand(pid, r->programStamp, whole) ? whole.command : command);
        memo_.keep(pid, r->programStamp, answer);
        return answer;
    }

private:
    StampMemo<T> memo_;
};

} // namespace platform
