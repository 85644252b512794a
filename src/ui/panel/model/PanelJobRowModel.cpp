/*
 * Builds one job's row from the job and a caller-given time. lookOf turns the job's state
 * alternative into a symbol, a colour and words that carry the elapsed time. make copies the job's
 * text fields, then picks the leading glyph from the tool's logo and that look, and offers the
 * output file. Because `now` is passed in, the same job and time always give the same row.
 */
#include "ui/panel/model/PanelJobRowModel.h"

#include "platform/Format.h"
#include "process/ToolBrands.h"

#include <variant>

namespace {

const QString kDot = QStringLiteral(" \u00B7 ");

// The result is signed, and the milliseconds are divided into seconds, so 90000 ms gives 90.0.
double secondsBetween(const QDateTime& from, const QDateTime& to) {
    return from.msecsTo(to) / 1000.0;
}

} // namespace

std::optional<PanelJobRowModel::Look> PanelJobRowModel::lookOf(const Job& job,
                                                               const QDateTime& now) {
    if (!job.state) return std::nullopt;
    // `ago` counts from when the job entered its current state, while `took` runs from start to
    // end, or to `now` while no end is recorded. Both are worked out before the visit, whichever
    // one the state uses.
    const QString ago = Format::minutes(secondsBetween(job.since, now));
    const QString took =
        Format::minutes(secondsBetween(job.startedAt, job.endedAt.value_or(now)));
    const auto make = [](const char* symbol, PaletteColor color, const QString& word) {
        return Look{QString::fromLatin1(symbol), color, word};
    };
    // Each branch fixes a symbol, a colour and a wording. Waiting and Working give no " ago",
    // Finished gives both durations, and the last branch takes any alternative not named before
    // it.
    return std::visit(
        [&](const auto& state) -> Look {
            using S = std::decay_t<decltype(state)>;
            if constexpr (std::is_same_v<S, Job::NeedsYou>) {
                QString word;
                switch (state.reason) {
                case Job::Reason::permission:
                    word = QStringLiteral("Waiting for your approval");
                    break;
                case Job::Reason::input:
                    word = QStringLiteral("Waiting for your answer");
                    break;
                case Job::Reason::blocked:
                    word = QStringLiteral("Blocked");
                    break;
                }
                // The waiting words come from the reason. For example, a permission wait of 5
                // minutes reads "Waiting for your approval · " and then the minutes text.
                return make("hand.raised.fill", PaletteColor::lensTeal, word + kDot + ago);
            } else if constexpr (std::is_same_v<S, Job::Running>) {
                return make("circle.dotted", PaletteColor::moonlight,
                            QStringLiteral("Working") + kDot + took);
            } else if constexpr (std::is_same_v<S, Job::Done>) {
                return make("checkmark.circle.fill", PaletteColor::okGreen,
                            QStringLiteral("Finished") + kDot + QStringLiteral("took ") + took +
                                kDot + ago + QStringLiteral(" ago"));
            } else if constexpr (std::is_same_v<S, Job::Failed>) {
                return make("xmark.octagon.fill", PaletteColor::alert,
                            QStringLiteral("Failed") + kDot + ago + QStringLiteral(" ago"));
            } else if constexpr (std::is_same_v<S, Job::Cancelled>) {
                return make("stop.circle", PaletteColor::moonText,
                            QStringLiteral("Cancelled") + kDot + ago + QStringLiteral(" ago"));
            } else {
                return make("exclamationmark.circle", PaletteColor::glow,
                            QStringLiteral("Stuck, it says") + kDot + ago);
            }
        },
        *job.state);
}

PanelJobRowModel PanelJobRowModel::make(const Job& job, const QDateTime& now) {
    PanelJobRowModel m;
    m.id = job.id;
    m.source = job.source;
    m.title = job.title;
    m.look = lookOf(job, now);
    // The look is tested first, so a job with no state keeps the moonText words.
    if (m.look && Job::isNeedsYou(job.state)) m.wordColor = m.look->color;
    m.note = job.note;
    for (const Job::Fact& fact : job.facts)
        m.facts << fact.text;

    // With a logo, glyphSize stays 0 and the symbol is drawn as a badge only when there is a look.
    // Without a logo, a look's symbol gets size 13, and a job with no look gets a 6-point moonText
    // dot.
    m.logo = ToolBrands::logo(job.source);
    if (m.logo) {
        m.badge = m.look.has_value();
        if (m.look) {
            m.glyphSymbol = m.look->symbol;
            m.glyphColor = m.look->color;
        }
    } else if (m.look) {
        m.glyphSymbol = m.look->symbol;
        m.glyphSize = stateSymbolSize;
        m.glyphColor = m.look->color;
    } else {
        m.glyphSymbol = QStringLiteral("circle.fill");
        m.glyphSize = dotSize;
        m.glyphColor = PaletteColor::moonText;
    }

    // Only a Done job offers its output. A failed or running job that has an output path gets no
    // reveal button.
    if (job.output && job.state && std::holds_alternative<Job::Done>(*job.state))
        m.reveal = job.output;
    return m;
}
