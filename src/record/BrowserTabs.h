#pragma once
// One browser's open tabs, counted by domain.

#include "record/TabDomain.h"
#include "record/Wire.h"

struct BrowserTabs {
    QString browser{};
    qint64 count = 0;                 // tabs that have a domain, the hidden ones included
    qint64 hidden = 0;                // tabs on sensitive sites: counted, never listed
    std::vector<TabDomain> domains{}; // most tabs first, at most 8

    static auto fields() {
        return std::tuple{Wire::field("browser", &BrowserTabs::browser),
                          Wire::field("count", &BrowserTabs::count),
                          Wire::field("hidden", &BrowserTabs::hidden),
                          Wire::field("domains", &BrowserTabs::domains)};
    }
    TOLVENOR_WIRE_RECORD(BrowserTabs)
};
