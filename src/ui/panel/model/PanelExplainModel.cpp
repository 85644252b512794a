/*
 * Maps the explainer's entry to one of four popover states. Only the answer state fills the
 * sections and the note; the other states leave them empty.
 */
#include "ui/panel/model/PanelExplainModel.h"

PanelExplainModel PanelExplainModel::make(const std::optional<Explanation>& entry,
                                          const ExplanationCopy& copy) {
    PanelExplainModel m;
    // No entry yet reads the same as a question still being worked on.
    if (!entry || entry->isThinking()) {
        m.state = State::asking;
    } else if (const auto* answer = entry->asAnswer()) {
        m.state = State::answer;
        m.sections.push_back({copy.whatTitle, answer->what});
        m.sections.push_back({copy.whyTitle, answer->why});
        // The extra section is added only when the copy has one, and always after what and why.
        if (copy.extra) m.sections.push_back({copy.extra->title, copy.extra->body});
        m.note = answer->sure ? copy.sureNote : copy.unsureNote;
        m.noteColor = answer->sure ? PaletteColor::moonText : PaletteColor::glow;
    } else if (const auto* unavailable = entry->asUnavailable()) {
        m.state = State::unavailable;
        m.message = unavailable->text;
    } else {
        // Any entry that is neither thinking, an answer nor unavailable shows as failed.
        m.state = State::failed;
    }
    return m;
}
