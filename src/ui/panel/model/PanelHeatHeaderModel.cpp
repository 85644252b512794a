/*
 * Fills the heat card's culprit from the snapshot's cause and leaves the culprit absent when there
 * is no cause.
 */
#include "ui/panel/model/PanelHeatHeaderModel.h"

#include "explain/CauseText.h"
#include "process/ToolBrands.h"
#include "record/CauseInfo.h"

PanelHeatHeaderModel PanelHeatHeaderModel::make(const std::optional<CauseInfo>& cause) {
    PanelHeatHeaderModel m;
    if (!cause) return m;
    Culprit c;
    if (cause->tool && ToolBrands::logos().count(*cause->tool)) c.logo = cause->tool;
    c.name = cause->name;
    // where is used when present; dir fills in only when where is absent, and the place stays
    // absent if both are.
    c.place = cause->where ? cause->where : cause->dir;
    c.detail = CauseText::detail(*cause);
    m.culprit = c;
    return m;
}
