#pragma once
// The rolling histories of the monitors: 120 entries, half an hour at one reading every 15
// seconds.

#include <cstddef>
#include <utility>
#include <vector>

inline constexpr std::size_t historyLength = 120;

// Appends `element` and drops entries from the front until at most the last 120 remain.
template <typename T, typename U> void appendToHistory(std::vector<T>& history, U&& element) {
    history.push_back(std::forward<U>(element));
    if (history.size() > historyLength)
        history.erase(history.begin(), history.end() - std::ptrdiff_t(historyLength));
}
