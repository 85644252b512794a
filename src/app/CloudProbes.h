#pragma once
// The debug switches that reach the private cloud database before any model exists: read back
// every registered machine's status record, write a phone command for a machine, fire a test
// event, arm the phone's alert subscription, and walk the whole cloud path step by step. Each
// prints plain lines to standard output and returns the process's exit code, when its work is
// done or when its time limit passes first.

#include <QString>

namespace CloudProbes {

// The time limits, in milliseconds.
constexpr int dumpStatusLimitMs = 20000;
constexpr int sendCommandLimitMs = 8000;
constexpr int fireEventLimitMs = 10000;
constexpr int armPushLimitMs = 15000;
constexpr int debugCloudLimitMs = 15000;

// Every registered machine's status JSON as one pretty-printed array ("[]" when none is, a
// store without a registry included), or "dump-status failed: <error>". 0; 1 when the limit
// passes first.
int dumpStatus(int limitMs = dumpStatusLimitMs);
// Writes the command record "command-<machineID>" with the action and the time now:
// "command <action> → <machineID>: written OK" or "command write FAILED: <error>". Always 0.
int sendCommand(const QString& machineID, const QString& action, int limitMs = sendCommandLimitMs);
// A test event record: "event fired OK" or "event failed: <error>". Always 0.
int fireEvent(int limitMs = fireEventLimitMs);
// The query subscription on events that shows them as alerts on the phone:
// "arm-push: subscription created OK" or "arm-push FAILED: <error>". Always 0.
int armPush(int limitMs = armPushLimitMs);
// The account, the subscriptions, the registry, a test write of each record type, a test
// subscription (removed again) and two event queries, one line each. Always 0.
int debugCloud(int limitMs = debugCloudLimitMs);

} // namespace CloudProbes
