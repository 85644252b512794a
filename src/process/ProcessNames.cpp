/*
 * Turns what is known of a process into a display name, and decides when a working folder should
 * split one application's processes into separate groups. A name comes from the executable path
 * first: the outermost ".app" bundle, else the last piece, with a version-numbered file named by
 * its folder. When the path gives nothing, the kernel's short name is used. `usable` then takes
 * that name if it passes `isJunk`, else the path's last component. `nameOf` memoizes this chain
 * per pid and program stamp, so each later pass costs one look-up per unchanged process.
 */
#include "process/ProcessNames.h"

#include "platform/Paths.h"
#include "platform/ProcessTable.h"
#include "platform/SelfTestOutput.h"
#include "platform/StampMemo.h"
#include "process/ProcInfo.h"

#include <algorithm>
#include <functional>
#include <QStringList>
#include <QStringTokenizer>
#include <QTextBoundaryFinder>

namespace ProcessNames {
namespace {

// Counts what a person sees as characters, not code units.
qsizetype characterCount(const QString& s) {
    // Each boundary after the start counts as one character, so a letter followed by a combining
    // accent counts once. An empty string reaches no boundary and counts 0.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    qsizetype n = 0;
    while (finder.toNextBoundary() > 0)
        ++n;
    return n;
}

// Splits on any whitespace, and runs of it yield no empty words. For example, " a  b " gives two
// words.
QStringList words(const QString& s) {
    QStringList out;
    QString cur;
    for (QChar c : s) {
        if (c.isSpace()) {
            if (!cur.isEmpty()) out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.isEmpty()) out << cur;
    return out;
}

// Trailing slashes are dropped unless only the root is left. So "/usr/bin/" gives "bin", "/" stays
// "/", and "node" with no slash is returned whole because lastIndexOf gives -1 and mid(0) keeps
// everything.
QString lastPathComponent(const QString& path) {
    if (path.isEmpty()) return path;
    QString p = path;
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    if (p == u"/") return p;
    return p.mid(p.lastIndexOf(u'/') + 1);
}

// Only spaces and tabs are removed from either end; newlines and other whitespace stay.
QString trimSpacesAndTabs(const QString& s) {
    qsizetype b = 0, e = s.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (b < e && blank(s[b]))
        ++b;
    while (e > b && blank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

// Every character a number (any with the Unicode numeric property) or ".".
bool isVersionNumber(QStringView piece) {
    // Tested as UCS-4, so a character outside the basic plane is judged whole rather than as two
    // surrogate halves.
    for (char32_t c : piece.toUcs4())
        if (c != U'.' && !QChar::isNumber(c)) return false;
    return true;
}

// The name the executable path gives, or nothing when the kernel's name has to be asked.
std::optional<QString> nameFromPath(const QString& path) {
    // Keeps the last three pieces while walking, so a version-numbered file can be named by its
    // parent or grandparent. For example, "/opt/tool/versions/1.2" gives "tool", and
    // "/x/node/18.0" gives "node".
    QStringView last, parent, grandparent;
    int pieces = 0;
    for (QStringView piece : QStringTokenizer(path, u'/', Qt::SkipEmptyParts)) {
        // The outermost application bundle names everything inside it.
        if (piece.endsWith(u".app")) return piece.chopped(4).toString();
        grandparent = parent;
        parent = last;
        last = piece;
        ++pieces;
    }
    if (pieces == 0) return std::nullopt;
    // A last piece that begins with "(" or equals "deleted" is not taken as a name. Returning
    // nothing makes the caller fall back to the kernel's short name.
    if (last.startsWith(u'(') || last == u"deleted") return std::nullopt;
    if (isVersionNumber(last)) {
        // A path of a single version-number piece has no folder to name it, so it names itself.
        if (pieces == 1) return last.toString();
        if (parent == u"versions" && pieces >= 3) return grandparent.toString();
        return parent.toString();
    }
    return last.toString();
}

} // namespace

// Rules in order. The title is trimmed first. Empty text or anything containing "://" is junk. A
// single word is junk only above 60 characters. Two or more words are junk from 41 characters on,
// or when any word after the first starts with "-" or holds "=", "/", "?" or "&". For example,
// "python3 -m http.server 8000" is junk because of "-m", while the first word may hold a slash.
bool isJunk(const QString& title) {
    const QString t = title.trimmed();
    if (t.isEmpty()) return true;
    if (t.contains(u"://")) return true;
    const QStringList w = words(t);
    const qsizetype chars = characterCount(t);
    if (w.size() < 2) return chars > 60;
    if (chars >= 41) return true;
    for (qsizetype i = 1; i < w.size(); ++i) {
        const QString& word = w[i];
        if (word.startsWith(u'-') || word.contains(u'=') || word.contains(u'/') ||
            word.contains(u'?') || word.contains(u'&'))
            return true;
    }
    return false;
}

// The title is returned trimmed. The executable's last component also has to pass `isJunk`, so a
// bare " " or an overlong file name gives nothing.
std::optional<QString> usable(const std::optional<QString>& title,
                              const std::optional<QString>& executable) {
    if (title && !isJunk(*title)) return title->trimmed();
    if (executable) {
        const QString last = trimSpacesAndTabs(lastPathComponent(*executable));
        if (!last.isEmpty() && !isJunk(last)) return last;
    }
    return std::nullopt;
}

// The cwd is returned unchanged only when it lies strictly below home and outside ~/Library, and
// the executable is neither bundled inside an app nor a system path at admin scope. A cwd equal to
// home fails, because nothing follows the prefix.
std::optional<QString> splitFolder(const QString& path, const std::optional<QString>& cwd) {
    if (!cwd) return std::nullopt;
    // Asked of every process on every reading: the prefixes are compared in place.
    const QString home = Paths::home();
    // The second check needs "/" right after the home prefix, so a sibling folder whose name
    // merely starts with home's text is rejected.
    if (!cwd->startsWith(home) || !QStringView(*cwd).mid(home.size()).startsWith(u'/'))
        return std::nullopt;
    if (QStringView(*cwd).mid(home.size()).startsWith(u"/Library/")) return std::nullopt;
    if (path.contains(u".app/")) return std::nullopt;
    if (Paths::isSystem(path, Paths::SystemScope::admin)) return std::nullopt;
    return cwd;
}

// The path rule is tried first, then the process table's short name. Nothing is returned only when
// that identity cannot be read either.
std::optional<QString> pathName(int32_t pid) {
    if (auto path = ProcInfo::executablePath(pid))
        if (auto name = nameFromPath(*path)) return name;
    auto id = platform::ProcessTable::current().identity(pid);
    if (!id) return std::nullopt;
    return id->shortName;
}

std::optional<QString> pathName(const std::optional<QString>& executablePath,
                                const std::optional<QString>& kernelName) {
    if (executablePath)
        if (auto name = nameFromPath(*executablePath)) return name;
    return kernelName;
}

// Entries are charged two bytes per UTF-16 unit and absent names cost nothing, under a 4 MiB
// bound. An entry is reused only while the pid's program stamp matches, so a new program under a
// reused pid is named afresh.
std::optional<QString> nameOf(const platform::ProcessReading& reading) {
    // A bound well above a table's worth of names (16,384 processes of 30 characters).
    static auto* memo = new platform::StampMemo<std::optional<QString>>(
        4 * 1024 * 1024,
        [](const std::optional<QString>& name) { return name ? size_t(name->size()) * 2 : 0; });
    // A hit returns whatever was stored, an absent name included, so a process that cannot be
    // named is not worked out again.
    if (auto known = memo->find(reading.pid, reading.programStamp)) return *known;
    std::optional<QString> name = usable(pathName(reading.path, reading.shortName), reading.path);
    memo->keep(reading.pid, reading.programStamp, name);
    return name;
}

// A looser cousin of nameFromPath, with no "versions" grandparent rule, no "(" check and no kernel
// fallback. So "/opt/x/1.2" gives "x", "1.2" alone stays "1.2", and "" or "/" come back unchanged.
QString prettyName(const QString& path) {
    const QStringList pieces = path.split(u'/', Qt::SkipEmptyParts);
    if (pieces.isEmpty()) return path;
    for (const QString& piece : pieces)
        if (piece.endsWith(QStringLiteral(".app"), Qt::CaseSensitive)) return piece.chopped(4);
    const QString& last = pieces.constLast();
    const QList<uint> codePoints = last.toUcs4();
    const bool versionLike = std::all_of(codePoints.begin(), codePoints.end(), [](uint c) {
        return QChar::isNumber(char32_t(c)) || c == uint('.');
    });
    if (versionLike && pieces.size() >= 2) return pieces.at(pieces.size() - 2);
    return last;
}

// Each case is a named predicate. Folder cases are built on the real home path, so they hold for
// whichever account runs them.
bool selfTest() {
    const QString home = Paths::home();
    const QString url = QStringLiteral("npm exec some-cli -s=x goto ") +
                        QStringLiteral("http://127.0.0.1:7338/p?alpha=one&beta=two");
    const std::optional<QString> none;
    using Case = std::pair<const char*, std::function<bool()>>;
    const std::vector<Case> cases = {
        {"url in a title", [&] { return url.size() == 70 && isJunk(url); }},
        {"python server command line", [] { return isJunk("python3 -m http.server 8000"); }},
        {"rails server command line", [] { return isJunk("ruby bin/rails server -p 3000"); }},
        {"key=value", [] { return isJunk("worker queue=default"); }},
        {"empty", [] { return isJunk("") && isJunk("   "); }},
        {"long and many-worded",
         [] { return isJunk("some long self assigned process title with many words in it"); }},
        {"app helper name", [] { return !isJunk("Google Chrome Helper (Renderer)"); }},
        {"versioned server title", [] { return !isJunk("next-server (v16.2.6)"); }},
        {"one word", [] { return !isJunk("postgres") && !isJunk("Python"); }},
        {"app name with spaces", [] { return !isJunk("Visual Studio Code"); }},
        {"junk falls back to the executable",
         [] {
             return usable(QStringLiteral("puma 6.4 (tcp://0.0.0.0:3000) [myapp]"),
                           QStringLiteral("/Users/o/.rbenv/versions/3.3/bin/ruby")) == "ruby";
         }},
        {"empty falls back to the executable",
         [] { return usable(QString(), QStringLiteral("/opt/homebrew/bin/node")) == "node"; }},
        {"unknown binary keeps its name",
         [] {
             return usable(QStringLiteral("myserverd"), QStringLiteral("/Users/o/bin/myserverd")) ==
                    "myserverd";
         }},
        {"nothing at all is dropped",
         [&] { return !usable(QString(), none) && !usable(QStringLiteral(" "), QString()); }},
        {"python server split by folder",
         [&] {
             return splitFolder("/opt/homebrew/bin/python3.12", home + "/code/api") ==
                    home + "/code/api";
         }},
        {"unknown binary split by folder",
         [&] {
             return splitFolder(home + "/code/tool/target/release/mysrv", home + "/code/tool") ==
                    home + "/code/tool";
         }},
        {"rails (ruby) split by folder",
         [&] {
             // One interpreter used in two project folders has to give two distinct groups.
             const QString ruby = home + "/.rbenv/versions/3.3.0/bin/ruby";
             auto a = splitFolder(ruby, home + "/code/shop");
             auto b = splitFolder(ruby, home + "/code/blog");
             return a && b && *a != *b;
         }},
        {"an app stays one group",
         [&] {
             return !splitFolder("/Applications/Foo.app/Contents/MacOS/Foo", home + "/code/x");
         }},
        {"a daemon stays one group",
         [&] { return !splitFolder("/usr/libexec/somed", home + "/code/x"); }},
        {"home folder itself names nothing",
         [&] { return !splitFolder("/opt/homebrew/bin/node", home); }},
        {"~/Library names nothing",
         [&] { return !splitFolder("/opt/homebrew/bin/node", home + "/Library/Caches/x"); }},
        {"outside home names nothing",
         [&] { return !splitFolder("/opt/homebrew/bin/node", QStringLiteral("/")); }},
    };
    return SelfTestOutput::reportCases(QStringLiteral("names"), cases);
}

} // namespace ProcessNames
