#include "ui/panel/model/PanelPhoneRowModel.h"

PanelPhoneRowModel PanelPhoneRowModel::make(const CloudSync::State& state,
                                            CloudSync::PhoneLink phone) {
    PanelPhoneRowModel m;
    // Whatever went wrong with the link, the row gives no reason: the settings do.
    if (state.kind != CloudSync::State::Kind::syncing) {
        m.symbol = QStringLiteral("iphone.slash");
        m.text = QStringLiteral("iPhone sync off");
        return m;
    }
    m.symbol = QStringLiteral("iphone");
    switch (phone) {
    case CloudSync::PhoneLink::unknown:
        m.text = QStringLiteral("iPhone");
        break;
    case CloudSync::PhoneLink::connected:
        m.text = QStringLiteral("iPhone connected");
        break;
    case CloudSync::PhoneLink::notSeen:
        m.text = QStringLiteral("iPhone: not connected ·");
        m.pressable = true;
        m.toolTip = QStringLiteral("Get the iPhone app");
        m.setUp = QStringLiteral("Set up");
        break;
    }
    return m;
}
