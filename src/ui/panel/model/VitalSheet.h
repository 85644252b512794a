#pragma once
// The history sheet of each vital, filled from one status snapshot: title, symbol, value
// format, history, warning levels, the processes behind the value and, when a command sink is
// given, the request for live readings.

#include "ui/panel/model/Vital.h"
#include "ui/panel/model/VitalHistorySheetModel.h"

#include <functional>
#include <QDateTime>

struct MachineStatus;

namespace VitalSheet {

// Takes one command text ("/live"); an empty function is no sink.
using CommandSink = std::function<void(const QString&)>;

// `now` decides whether the snapshot is silent (too old to go live).
VitalHistorySheetModel make(Vital vital, const MachineStatus& machine, CommandSink send,
                            const QDateTime& now);
VitalHistorySheetModel make(Vital vital, const MachineStatus& machine, CommandSink send = {});

// The temperature symbol: a serious or critical thermal state, or without a thermal state a
// temperature above 110, shows the flame.
QString temperatureIcon(const MachineStatus& machine);

} // namespace VitalSheet
