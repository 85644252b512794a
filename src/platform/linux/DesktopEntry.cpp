/*
 * Reads the text of a desktop entry file into a DesktopEntry. parse walks it line by line and
 * keeps only keys inside the [Desktop Entry] group. It undoes string escapes with unescape, splits
 * Exec further with splitExec's quoting, and reads Hidden and NoDisplay as booleans. program()
 * then picks the program out of the split Exec, stepping past an env prefix's options and
 * assignments.
 */
#include "platform/linux/DesktopEntry.h"

namespace platform {
namespace {

// Undoes the escapes of a string value: \s, \n, \t, \r and \\.
QString unescape(QStringView value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A backslash that ends the value has nothing to escape and is kept as written; for
        // example `a\sb` becomes "a b" and `a\` stays "a\".
        if (c != u'\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value[++i];
        switch (next.unicode()) {
        case u's':
            out += u' ';
            break;
        case u'n':
            out += u'\n';
            break;
        case u't':
            out += u'\t';
            break;
        case u'r':
            out += u'\r';
            break;
        case u'\\':
            out += u'\\';
            break;
        default: // not a string escape: left for the Exec quoting to read
            out += u'\\';
            out += next;
        }
    }
    return out;
}

bool isTrue(QStringView value) {
    return value.trimmed() == u"true";
}

} // namespace

QStringList DesktopEntry::splitExec(const QString& value) {
    QStringList args;
    QString current;
    bool inArgument = false, quoted = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (quoted) {
            // Inside quotes `"say \"hi\""` yields `say "hi"`, while a backslash before any other
            // character is kept together with it.
            if (c == u'\\' && i + 1 < value.size() &&
                QStringView(u"\"`$\\").contains(value[i + 1])) {
                current += value[++i];
            } else if (c == u'"') {
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == u' ' || c == u'\t' || c == u'\n') {
            // A run of blanks closes at most one argument, so `a   b` gives two; an empty pair of
            // quotes still counts, because the quote set inArgument, so `x "" y` gives "x", "" and
            // "y".
            if (inArgument) args << current;
            current.clear();
            inArgument = false;
        } else if (c == u'"') {
            quoted = true;
            inArgument = true;
        } else {
            current += c;
            inArgument = true;
        }
    }
    // An unclosed quote is not an error: whatever was gathered up to the end becomes the last
    // argument.
    if (inArgument) args << current;
    return args;
}

std::optional<DesktopEntry> DesktopEntry::parse(const QString& text) {
    DesktopEntry entry;
    bool found = false, inGroup = false;
    // Only the first value of a key counts; a repeated key is an error of the file.
    bool seenType = false, seenName = false, seenIcon = false, seenExec = false,
         seenTryExec = false, seenClass = false, seenHidden = false, seenNoDisplay = false;
    const QStringList lines = text.split(u'\n');
    for (QString line : lines) {
        if (line.endsWith(u'\r')) line.chop(1);
        const QStringView l = QStringView(line).trimmed();
        if (l.isEmpty() || l.startsWith(u'#')) continue;
        if (l.startsWith(u'[')) {
            // Any other header closes the group, and a second [Desktop Entry] header reopens it;
            // the first-value rule then holds across both parts.
            inGroup = l == u"[Desktop Entry]";
            if (inGroup) found = true;
            continue;
        }
        if (!inGroup) continue;
        const qsizetype eq = l.indexOf(u'=');
        // Skips lines with no '=' (eq is -1) and lines that start with '=' (eq is 0, so there is
        // no key).
        if (eq <= 0) continue;
        const QStringView key = l.left(eq).trimmed();
        const QStringView raw = l.mid(eq + 1).trimmed();
        auto take = [&](bool& seen, QString& field) {
            if (seen) return;
            seen = true;
            field = unescape(raw);
        };
        // Keys are compared whole, so a localized key such as "Name[de]" matches none of these and
        // is ignored.
        if (key == u"Type")
            take(seenType, entry.type);
        else if (key == u"Name")
            take(seenName, entry.name);
        else if (key == u"Icon")
            take(seenIcon, entry.icon);
        else if (key == u"TryExec")
            take(seenTryExec, entry.tryExec);
        else if (key == u"StartupWMClass")
            take(seenClass, entry.startupWMClass);
        else if (key == u"Exec" && !seenExec) {
            seenExec = true;
            entry.exec = splitExec(unescape(raw));
        } else if (key == u"Hidden" && !seenHidden) {
            seenHidden = true;
            entry.hidden = isTrue(raw);
        } else if (key == u"NoDisplay" && !seenNoDisplay) {
            seenNoDisplay = true;
            entry.noDisplay = isTrue(raw);
        }
    }
    // A file with keys but no [Desktop Entry] header yields nothing, while a header with no keys
    // yields an entry whose fields are all empty.
    if (!found) return std::nullopt;
    return entry;
}

QString DesktopEntry::program() const {
    if (exec.isEmpty()) return {};
    const QString& first = exec.first();
    // Both a bare "env" and a path such as "/usr/bin/env" take the env path below.
    if (first != u"env" && !first.endsWith(u"/env")) return first;
    // "env" sets variables and runs the program that follows them.
    for (qsizetype i = 1; i < exec.size(); ++i) {
        const QString& a = exec[i];
        // For `env -u HOME FOO=1 app --x`, "-u" skips "HOME", "FOO=1" is an assignment, and "app"
        // is returned.
        if (a == u"-u" || a == u"-C") { // options that take the next argument
            ++i;
            continue;
        }
        if (a.startsWith(u'-') || a.contains(u'=')) continue;
        return a;
    }
    // Reached when every argument after env is an option or an assignment.
    return {};
}

} // namespace platform
