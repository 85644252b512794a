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
        // The cloud database is a file on this computer, so no phone can link to it: the row
        // says so and leads to the phone step, which says why, rather than to a setup.
        m.text = QStringLiteral("iPhone: can't link yet ·");
        m.pressable = true;
        m.toolTip = QStringLiteral("Why no phone can link yet");
        m.setUp = QStringLiteral("Why?");
        break;
    }
    return m;
}
