#include "ui/window/model/WindowNowModel.h"

#include "ui/panel/model/LocalVitals.h"
#include "ui/panel/model/VitalSheet.h"

#include <cmath>

WindowNowModel WindowNowModel::make(const std::optional<MachineStatus>& status,
                                    const std::vector<Job>& visible, const LocalVitals& local,
                                    const QLocale& locale) {
    WindowNowModel m;
    m.items = {Item::header, Item::attention, Item::waiting};
    // Only jobs that wait for an answer, whatever the reason.
    for (const Job& job : visible)
        if (Job::isNeedsYou(job.state)) m.waiting.push_back(job);
    if (!status) {
        m.items.push_back(Item::reading);
        return m;
    }
    m.items.push_back(Item::vitals);
    m.items.push_back(Item::facts);
    const MachineStatus withLive = local.withLocalHistories(*status);
    for (Vital vital : vitals(*status))
        m.graphs.push_back(graph(vital, withLive));
    m.facts = WindowFactsModel::make(*status, locale);
    return m;
}

WindowNowModel::Graph WindowNowModel::graph(Vital vital, const MachineStatus& local) {
    Graph g;
    g.vital = vital;
    // No command sink: the window never asks for live readings.
    g.sheet = VitalSheet::make(vital, local);
    g.sheet.compact = true;
    if (g.sheet.values.size() < 2)
        g.placeholder = vitalName(vital) + QStringLiteral(": no readings yet");
    return g;
}

std::vector<Vital> WindowNowModel::vitals(const MachineStatus& status) {
    std::vector<Vital> out = {Vital::cpu, Vital::memory};
    // A temperature that is not a number is no reading.
    if (status.temp && std::isfinite(*status.temp)) out.push_back(Vital::temperature);
    return out;
}
