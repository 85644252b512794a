#pragma once
// A fake process table, installed as the table the program reads for as long as it lives, whose
// processes read as ones with long command lines that the table cut: each keeps the start it is
// given and gives its whole line when read whole.

#include "platform/fake/FakeProcessTable.h"

struct CutLineTable {
    CutLineTable() { platform::ProcessTable::install(&table); }
    ~CutLineTable() { platform::ProcessTable::install(nullptr); }
    CutLineTable(const CutLineTable&) = delete;
    CutLineTable& operator=(const CutLineTable&) = delete;

    // A process of `path` whose line keeps `kept` and is `whole`, with its program stamped anew.
    void put(int32_t pid, const QString& path, const QString& kept, const QString& whole) {
        platform::FakeProcessTable::Process p;
        p.path = path;
        p.command = kept;
        p.wholeCommand = whole;
        table.put(pid, p);
    }
    // A new pass over the table, as the sampler's tick makes one.
    std::shared_ptr<const platform::ProcessPass> pass() { return table.pass(0); }

    platform::FakeProcessTable table;
};
