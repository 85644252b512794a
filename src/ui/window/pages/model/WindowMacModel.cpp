/*
 * Lists the Mac page items in display order, adding the setup heading and card only for a positive
 * issue count; `shows` searches that list.
 */
#include "ui/window/pages/model/WindowMacModel.h"

#include <algorithm>

bool WindowMacModel::shows(Item item) const {
    return std::find(items.begin(), items.end(), item) != items.end();
}

WindowMacModel WindowMacModel::make(size_t issues) {
    WindowMacModel m;
    m.items = {Item::stayAwakeHeading, Item::stayAwakeControls};
    if (issues > 0) {
        m.items.push_back(Item::setupHeading);
        m.items.push_back(Item::setupCard);
    }
    m.items.push_back(Item::phoneAndSettings);
    return m;
}
