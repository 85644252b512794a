#pragma once
// The phone's request for the changed files of one checkout: "/changes/<project>/<checkout>",
// each part percent-encoded. The command router hands such actions here; the answer goes back
// through the callback the cloud link gives, under the key "<project>/<checkout>".

#include "process/Workload.h"
#include "record/FileChangeInfo.h"
#include "workspace/CheckoutKey.h"

#include <functional>
#include <optional>
#include <QString>
#include <vector>

class AgentScanner;

namespace ChangesRequest {

// Sends the changed files under the record key; called on the main thread.
using Publish = std::function<void(const QString& key, const std::vector<FileChangeInfo>& changes)>;

inline constexpr int limit = 60;

// The project and checkout named by the action: two non-empty pieces after "/changes/" (the
// second may hold slashes), each percent-decoded, or used as it came when that fails. Absent
// for anything else.
std::optional<CheckoutKey> parse(const QString& action);

// UTF-8 percent escapes decoded; absent for a stray "%" or bytes that are not UTF-8.
std::optional<QString> percentDecoded(const QString& piece);

// When the checkout's root folder is known: true at once, then git is asked off the main thread
// for at most 60 changed files, which `publish` (when given) receives on the main thread, an
// empty list included. False, and nothing sent, for another action or an unknown checkout.
bool handle(const QString& action, const AgentScanner& scanner,
            const std::vector<Workload>& workloads, Publish publish);

} // namespace ChangesRequest
