/*
 * Builds the process question from a process row, then derives its fact text, its quit advice and
 * its model prompt. The constructor copies the row's fields. facts writes one line for each field
 * that is known, describing where the process comes from by its app, launcher and origin fields.
 * quitAdvice picks its text from those same fields, in a slightly different order. ask sends the
 * facts with fixed instructions and a what/why/sure schema to ModelRequest::explain.
 */
#include "explain/ProcessQuestion.h"

#include "explain/CFormat.h"
#include "explain/ModelRequest.h"
#include "machine/ProcessRow.h"

#include <QHash>
#include <QStringList>

namespace {

// Folds one value's Qt hash into the seed, together with shifts of the seed, so the order in which
// values are mixed changes the result.
template <class T> void mix(size_t& seed, const T& value) {
    seed ^= size_t(qHash(value)) + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
}

} // namespace

// row.icon is stored as the bundle identifier, and row.cli as the launcher flag.
ProcessQuestion::ProcessQuestion(const ProcessRow& row)
    : name(row.title), bundleID(row.icon), viaLauncher(row.cli), origin(row.origin), dir(row.dir),
      tool(row.tool), package(row.pkg), cpu(row.cpu), gb(row.gb), processes(row.procs),
      lead(row.lead), parts(row.parts) {
    // When the row names no heaviest process, its first member stands in; a row with neither
    // leaves lead empty.
    if (!lead && !row.members.empty()) lead = row.members.front();
}

size_t ProcessQuestion::hash() const {
    // Equal questions hash alike; the figures that differ most often are mixed in, the rest
    // is left to equality.
    size_t seed = 0;
    mix(seed, name);
    // Absent optional fields mix in as empty strings, so absent and empty hash alike; equality
    // still tells them apart.
    mix(seed, bundleID.value_or(QString()));
    mix(seed, dir.value_or(QString()));
    // A missing CPU figure mixes in as -1.
    mix(seed, cpu ? qint64(*cpu) : qint64(-1));
    mix(seed, gb);
    return seed;
}

QString ProcessQuestion::facts() const {
    QStringList lines;
    lines << QStringLiteral("Process name: ") + name;

    // The launcher wording needs a bundle identifier to name the app. A launcher flag without one
    // falls through to the origin lines, whereas quitAdvice checks the flag alone. Origins are
    // compared exactly, and any other origin gives the final line.
    if (bundleID && viaLauncher)
        lines << QStringLiteral("It is not an app itself; it was started from the app ") +
                     *bundleID +
                     QStringLiteral(" (for example a command-line tool run in a terminal or "
                                    "editor).");
    else if (bundleID)
        lines << QStringLiteral("It belongs to the app with bundle identifier ") + *bundleID + u'.';
    else if (origin == QStringLiteral("system"))
        lines << QStringLiteral(
            "It is not an app: it runs from macOS's own system folders, so it is part of macOS.");
    else if (origin == QStringLiteral("simulator"))
        lines << QStringLiteral("It is an iPhone system service running inside the iOS Simulator "
                                "(part of Xcode, for app developers), not part of macOS itself.");
    else if (origin == QStringLiteral("user"))
        lines << QStringLiteral(
            "It is not an app and not part of macOS: it runs from a user folder, so the person "
            "or a developer tool started it (for example a web dev server, a build or a "
            "script).");
    else
        lines << QStringLiteral("It is not part of any app.");

    // A tool equal to the process name adds nothing, and Node gets a fixed line instead of naming
    // the process.
    if (tool && *tool != name) {
        if (*tool == QStringLiteral("Node"))
            lines << QStringLiteral("It is a Node.js program.");
        else
            lines << QStringLiteral("It is ") + *tool +
                         QStringLiteral(" (the process itself is named ") + name +
                         QStringLiteral(").");
    }
    if (package)
        lines << QStringLiteral("It belongs to the JavaScript package \"") + *package +
                     QStringLiteral("\" (from its package.json).");
    if (dir)
        lines << QStringLiteral("It is running in the folder ") + *dir +
                     QStringLiteral(", which usually names the project it belongs to.");
    if (lead && *lead != name)
        lines << QStringLiteral("The heaviest process inside it is ") + *lead + u'.';
    if (processes && *processes >= 2)
        lines << QStringLiteral("It is ") + QString::number(*processes) +
                     QStringLiteral(" processes together.");
    // Each part becomes a dash line giving its meaning, CPU, memory to one decimal and process
    // count, in the singular for exactly one. The closing line explains the part kinds to the
    // model and is written only when at least one part is listed.
    if (parts && !parts->empty()) {
        lines << QStringLiteral("Inside it, by what each helper process does:");
        for (const AppPart& p : *parts)
            lines << QStringLiteral("- ") + AppPart::meaning(p.k) + QStringLiteral(": ") +
                         QString::number(p.cpu) + QStringLiteral("% CPU, ") +
                         CFormat::fixed(p.gb, 1) + QStringLiteral(" GB, ") + QString::number(p.n) +
                         (p.n == 1 ? QStringLiteral(" process") : QStringLiteral(" processes"));
        lines << QStringLiteral(
            "Busy web pages mean a heavy page or tab; busy graphics usually means video, "
            "animation or a WebGL page; busy extensions means a browser extension; busy network "
            "means downloads or uploads.");
    }
    if (cpu)
        lines << QStringLiteral("CPU right now: ") + QString::number(*cpu) +
                     QStringLiteral("% of one core (100% = one full core).");
    // Memory is always stated, even at zero, to one decimal place.
    lines << QStringLiteral("Memory: ") + CFormat::fixed(gb, 1) + QStringLiteral(" GB.");
    return lines.join(u'\n');
}

// Unlike facts, this checks the launcher flag first, even without a bundle identifier; an origin
// that matches none of the three gets the generic warning.
QString ProcessQuestion::quitAdvice() const {
    if (viaLauncher)
        return QStringLiteral("It was started from a terminal or editor. Stopping it ends "
                              "whatever it is running there, so only stop it if you know what "
                              "that is.");
    if (bundleID)
        return QStringLiteral(
            "It's an app: quit it the usual way. Save anything open in it first.");
    if (origin == QStringLiteral("system"))
        return QStringLiteral("It's part of macOS. Quitting it rarely helps: macOS starts it "
                              "again. It usually settles by itself.");
    if (origin == QStringLiteral("simulator"))
        return QStringLiteral("It belongs to an iPhone running in Xcode's Simulator. Quitting the "
                              "Simulator stops it.");
    if (origin == QStringLiteral("user"))
        return QStringLiteral("It isn't part of macOS: something you or one of your tools "
                              "started, like a dev server or a script. Stopping it ends what "
                              "it's doing, and it won't come back on its own.");
    return QStringLiteral("It isn't part of an app, so quit it only if you know what started it.");
}

// Quitting advice is kept out of the model's answer; the popover's third section carries
// quitAdvice instead.
QString ProcessQuestion::instructions() {
    return QStringLiteral(
        "You explain a process running on someone's Mac to a person who is not an expert, in "
        "plain English. Use only well-known facts about macOS, its system services and common "
        "apps, plus the facts given. If you don't recognise the process, say so plainly in "
        "`what` and set `sure` to false \u2014 never make up a purpose. A bundle identifier names "
        "the app: com.spotify.client is Spotify. Each field is one or two short sentences. No "
        "lists, no emoji. Do not give advice about quitting.");
}

platform::LanguageModel::Schema ProcessQuestion::answerSchema() {
    using Kind = platform::LanguageModel::Property::Kind;
    return {{
        {QStringLiteral("what"), Kind::text,
         QStringLiteral("What this process is and what it does, for a non-expert.")},
        {QStringLiteral("why"), Kind::text,
         QStringLiteral(
             "Why it might be using this much CPU or memory right now, judging by the numbers "
             "given.")},
        {QStringLiteral("sure"), Kind::flag,
         QStringLiteral("True only if you recognise this process for certain.")},
    }};
}

// Three known reasons get their own text; every other reason gets the generic one.
QString ProcessQuestion::unavailableText(platform::LanguageModel::Availability reason) {
    using A = platform::LanguageModel::Availability;
    switch (reason) {
    case A::deviceNotEligible:
        return QStringLiteral("This device doesn't support Apple Intelligence.");
    case A::notEnabled:
        return QStringLiteral("Turn on Apple Intelligence in Settings to use this.");
    case A::modelNotReady:
        return QStringLiteral("Apple Intelligence is still getting ready. Try again in a bit.");
    default:
        return QStringLiteral("Apple Intelligence isn't available right now.");
    }
}

Explanation ProcessQuestion::ask(const ProcessQuestion& q, platform::LanguageModel& model,
                                 const std::atomic<bool>& cancelled) {
    // The facts are rebuilt from the question on each ask, on the pool thread. The answer's what
    // and why come from the schema keys of the same names.
    const platform::LanguageModel::Request request{instructions(), q.facts(), answerSchema(), true};
    return ModelRequest::explain(model, &ProcessQuestion::unavailableText, request,
                                 QStringLiteral("what"), QStringLiteral("why"), cancelled);
}
