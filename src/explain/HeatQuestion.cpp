/*
 * Turns one machine status snapshot into the heat question's fact text, then puts that text to the
 * model. The constructor appends one line for each fact the snapshot carries and joins them with
 * newlines. Helpers supply the thermal, busiest-process and cause lines. The text alone is the
 * question's identity, because both hash and equality use only it. ask pairs the text with fixed
 * instructions and a three-field schema and hands them to ModelRequest::explain, which reads the
 * cause and action fields as the answer's two texts.
 */
#include "explain/HeatQuestion.h"

#include "explain/CauseText.h"
#include "explain/CFormat.h"
#include "explain/ModelRequest.h"
#include "record/MachineStatus.h"

#include <algorithm>
#include <cmath>
#include <QHash>
#include <QStringList>

namespace {

// An exact, case-sensitive match against the cause's reason list.
bool hasReason(const CauseInfo& cause, const QString& reason) {
    return std::find(cause.reasons.begin(), cause.reasons.end(), reason) != cause.reasons.end();
}

// Values outside 0 to 3 give an empty string, which the constructor drops, so an unknown state
// adds no line.
QString thermalLine(qint64 thermal) {
    switch (thermal) {
    case 0:
        return QStringLiteral("macOS thermal state: nominal.");
    case 1:
        return QStringLiteral("macOS thermal state: fair (warm; fans ramping up).");
    case 2:
        return QStringLiteral(
            "macOS thermal state: serious (macOS is slowing the CPU down to cool it).");
    case 3:
        return QStringLiteral("macOS thermal state: critical.");
    default:
        return {};
    }
}

// Sorts pointers rather than copies, so apps is only read; stable_sort keeps apps with equal CPU
// in their given order. Only the top four by CPU are looked at, and any of those at 4% or less is
// skipped, so the line may name fewer than four or be empty. Example: CPU 80, 30, 4, 2 gives two
// labels.
QString busiestLine(const std::vector<AppInfo>& apps) {
    std::vector<const AppInfo*> sorted;
    for (const AppInfo& app : apps)
        sorted.push_back(&app);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const AppInfo* a, const AppInfo* b) { return a->cpu > b->cpu; });
    if (sorted.size() > 4) sorted.resize(4);
    QStringList labels;
    for (const AppInfo* app : sorted) {
        if (app->cpu <= 4) continue;
        // A tool name labels the entry unless that tool is Node, in which case the app's title is
        // used.
        QString label = app->tool && *app->tool != QStringLiteral("Node") ? *app->tool : app->title;
        if (app->pkg) label += QStringLiteral(" (package ") + *app->pkg + u')';
        label += u' ' + QString::number(app->cpu) + u'%';
        labels << label;
    }
    if (labels.isEmpty()) return {};
    return QStringLiteral("Busiest processes (percent of one CPU core; 100% = a full core): ") +
           labels.join(QStringLiteral(", ")) + u'.';
}

// A cause with a memory reason is described by its memory; any other cause is described by its
// process and CPU cores.
QString causeLine(const CauseInfo& cause) {
    if (hasReason(cause, QStringLiteral("memory"))) {
        QString line = QStringLiteral("Holding the most memory: ") + CauseText::title(cause);
        if (cause.gb)
            line +=
                QStringLiteral(", ") + CFormat::fixed(*cause.gb, 0) + QStringLiteral(" GB in all");
        if (cause.members && cause.members->size() >= 2) {
            QStringList members;
            for (const CauseMember& m : *cause.members) {
                const QString size = CFormat::fixed(m.gb, 0) + QStringLiteral(" GB");
                members << (m.where ? *m.where + u' ' + size : size);
            }
            line += QStringLiteral(" (") + members.join(QStringLiteral("; ")) + u')';
        }
        return line + u'.';
    }
    QString line = QStringLiteral("The busiest single process: ") + cause.name;
    if (cause.pkg) line += QStringLiteral(" (package ") + *cause.pkg + u')';
    if (cause.dir) line += QStringLiteral(", running in ") + *cause.dir;
    return line + QStringLiteral(", using about ") + CFormat::fixed(cause.cores, 1) +
           QStringLiteral(" CPU cores.");
}

} // namespace

HeatQuestion::HeatQuestion(const MachineStatus& s) {
    QStringList lines;
    if (s.temp)
        lines << QStringLiteral("Chip temperature: ") + CFormat::fixed(*s.temp, 0) +
                     QStringLiteral(" \u00b0C.");
    if (s.thermal) {
        const QString line = thermalLine(*s.thermal);
        if (!line.isEmpty()) lines << line;
    }
    if (s.fan) {
        // The share of the fans' range is cut, not rounded.
        const double share = s.fan->load * 100;
        // A non-finite load gives 0% rather than an undefined conversion. Example: a load of 0.756
        // gives 75.6, which is cut to 75.
        const qint64 percent = std::isfinite(share) ? qint64(std::trunc(share)) : 0;
        lines << QStringLiteral("Fans: ") + QString::number(s.fan->rpm) + QStringLiteral(" rpm, ") +
                     QString::number(percent) + QStringLiteral("% of their range.");
    }
    if (s.cpu)
        lines << QStringLiteral("Whole-Mac CPU: ") + CFormat::fixed(*s.cpu, 0) +
                     QStringLiteral("%.");
    if (s.apps) {
        const QString line = busiestLine(*s.apps);
        if (!line.isEmpty()) lines << line;
    }
    // Pressure 0–1 reads normal, 2–3 reads raised, and 4 or more reads critical. This line is
    // written whatever else the snapshot holds.
    const qint64 pressure = s.ram.pressure;
    lines << QStringLiteral("Memory pressure: ") +
                 (pressure <= 1   ? QStringLiteral("normal")
                  : pressure <= 3 ? QStringLiteral("raised")
                                  : QStringLiteral("critical")) +
                 u'.';
    // Swap under 1 GB is left out.
    if (s.swapUsed && *s.swapUsed >= 1)
        lines << QStringLiteral("Swap in use: ") + CFormat::fixed(*s.swapUsed, 0) +
                     QStringLiteral(" GB.");
    if (s.lidClosed.value_or(false)) lines << QStringLiteral("The lid is closed.");
    if (s.battery && !s.battery->onAC)
        lines << QStringLiteral("Running on battery, ") + QString::number(s.battery->percent) +
                     QStringLiteral("%.");
    if (!s.agents.empty())
        lines << QStringLiteral("AI coding agents working: ") +
                     QString::number(qint64(s.agents.size())) + u'.';
    if (s.cause) lines << causeLine(*s.cause);
    facts = lines.join(u'\n');
}

// Hashes only the fact text, which matches the defaulted equality, since that compares only this
// field.
size_t HeatQuestion::hash() const {
    return size_t(qHash(facts));
}

QString HeatQuestion::instructions() {
    return QStringLiteral(
        "You explain to a non-expert why their Mac is running warm, in plain English, using only "
        "the facts given. Name the most likely cause \u2014 usually the busiest process, by the "
        "name given \u2014 and say it plainly if nothing stands out. Then give one practical "
        "thing to do. Each field is one or two short sentences. No lists, no emoji. Never invent "
        "a process or a number.");
}

platform::LanguageModel::Schema HeatQuestion::answerSchema() {
    using Kind = platform::LanguageModel::Property::Kind;
    return {{
        {QStringLiteral("cause"), Kind::text,
         QStringLiteral(
             "What is most likely making the Mac warm, naming the process from the facts.")},
        {QStringLiteral("action"), Kind::text,
         QStringLiteral("One practical thing the person can do about it.")},
        {QStringLiteral("sure"), Kind::flag,
         QStringLiteral("True only if one cause clearly stands out in the facts.")},
    }};
}

QString HeatQuestion::unavailableText(platform::LanguageModel::Availability) {
    return QStringLiteral("Apple Intelligence isn't available right now.");
}

Explanation HeatQuestion::ask(const HeatQuestion& q, platform::LanguageModel& model,
                              const std::atomic<bool>& cancelled) {
    // Instructions and schema are rebuilt on each call. The call blocks on the pool thread until
    // the model answers, fails or sees cancelled.
    const platform::LanguageModel::Request request{instructions(), q.facts, answerSchema(), true};
    return ModelRequest::explain(model, &HeatQuestion::unavailableText, request,
                                 QStringLiteral("cause"), QStringLiteral("action"), cancelled);
}
