#pragma once
// Turns the current state of the services it is given into the one status snapshot that the
// phone, the panel, the main window and the debug print-out show. It only reads, with one
// exception: it asks the browser-tab reader for a refresh, which the reader rate-limits itself.
// This program's own process and the workload that holds it never appear in it.
//
// Main thread. A builder takes the clock once; make a new one for every snapshot.

#include "machine/FanMonitor.h"
#include "machine/MemoryMonitor.h"
#include "status/LoadWord.h"
#include "record/MachineStatus.h"
#include "status/MemoryStrain.h"
#include "status/StatusSources.h"

#include <map>
#include <optional>
#include <QDateTime>
#include <QString>
#include <vector>

class StatusBuilder {
public:
    explicit StatusBuilder(const StatusSources& sources);
    StatusBuilder(const StatusSources& sources, const QDateTime& now);

    // The whole snapshot. Never fails; a reading that is missing, or not a number, leaves its
    // optional field out.
    MachineStatus statusPayload();

    // The sampler's workloads without the one that holds this program.
    std::vector<Workload> workloads() const;
    // The memory monitor's heaviest users without this program.
    std::vector<MemoryMonitor::TopProcess> memoryList() const;

    // What the load word and the why lines look at, read from the services now.
    LoadWord::Readings readings() const;
    std::map<QString, QString> whyLines(const std::vector<Workload>& workloads) const;

    // One heavy memory user as the snapshot shows it: named after the developer tool it runs
    // when that is known, with its app's icon, origin, folder and checkout.
    MachineStatus::RAM::Proc memoryRow(const MemoryMonitor::TopProcess& entry) const;
    // The name that holds a tenth of the memory or more, with its processes.
    std::optional<MemoryStrain::Culprit> memoryCulprit() const;
    std::optional<CauseInfo> memoryCausePayload() const;
    // The one thing most to blame: the memory culprit when the machine is squeezed, else the
    // busiest workload while the machine is warm, on battery or busy.
    std::optional<CauseInfo> causePayload(const std::vector<Workload>& workloads) const;
    // One app workload as an app row.
    AppInfo appInfo(const Workload& workload) const;

    // The fans as one figure: the fastest fan's speed, and the highest share of its maximum
    // that any fan turns at; nothing without fans.
    static std::optional<FanInfo> fanSummary(const std::vector<FanMonitor::Fan>& fans);
    // The first letter of each word upper case, the rest lower case.
    static QString capitalised(const QString& text);
    // The label of the checkout that holds `folder`, else its last path component.
    static QString place(const QString& folder);
    // Dates as the snapshot sends them: "2024-05-01T12:00:00Z".
    static QString timestamp(const QDateTime& at);
    // The machine's name as people see it; "Mac" when the system gives none.
    static QString hostName();
    // The build number: the bundle's "CFBundleVersion" when it is a plain decimal integer, else
    // 0; and its "CFBundleShortVersionString", else "?".
    static qint64 bundleBuild();
    static QString appVersion();

private:
    StatusSources sources_;
    QDateTime now_;
};
