/*
 * Maps executables to the desktop entries that start them, and finds icon files for entry ids. A
 * lazily built index, guarded by the class mutex, holds every entry by id plus a reverse map from
 * each resolved program file to the entries that start it. Each public lookup takes the lock and
 * calls refreshIfStale first, which rebuilds the index only when the data folders, the PATH
 * directories or the modification time of any scanned folder changed. appForExecutable picks one
 * entry among several through best, and iconFile searches the hicolor theme and the pixmaps folder
 * after releasing the lock, working on copies of the icon name and the folder list.
 */
#include "platform/linux/LinuxDesktopApps.h"

#include "platform/Environment.h"
#include "platform/PlatformFacts.h"
#include "platform/SmallFile.h"

#include <algorithm>
#include <climits>
#include <dirent.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Entries with all their translations stay well below this; anything larger is not one.
constexpr qint64 kEntryCap = 512 * 1024;
// Deep enough for vendor subfolders ("applications/kde4/...").
constexpr int kMaxDepth = 4;

// A scanned folder with its modification time in nanoseconds; refreshIfStale compares fresh times
// to these stamps to notice added, removed or changed entries, and a missing folder that later
// appears turns -1 into a real time.
struct FolderStamp {
    QString path;
    qint64 mtimeNs = -1; // -1: missing
    bool operator==(const FolderStamp&) const = default;
};

// Returns -1 when stat fails or the path is not a directory, so a folder replaced by a file counts
// as missing. Example: tv_sec 10 and tv_nsec 5 give 10000000005.
qint64 mtimeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return -1;
    return qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

// stat follows links, so a link to a regular file counts; an empty path is rejected before any
// system call.
bool isRegularFile(const QString& path) {
    struct stat st {};
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0 &&
           S_ISREG(st.st_mode);
}

// Relative PATH entries are dropped so resolution never depends on the current directory; the
// fixed default is used only when PATH is unset, while a set but empty PATH yields no directories.
QStringList searchPath() {
    const QString value = Environment::current()
                              .value(QStringLiteral("PATH"))
                              .value_or(QStringLiteral("/usr/local/bin:/usr/bin:/bin"));
    QStringList out;
    for (const QString& dir : value.split(u':', Qt::SkipEmptyParts))
        if (dir.startsWith(u'/')) out << dir;
    return out;
}

// The program's file after links: an absolute name as it is, a bare name through the search
// path. Empty when it names nothing executable.
QString resolveProgram(const QString& name, const QStringList& path) {
    if (name.isEmpty()) return {};
    auto canonical = [](const QString& p) -> QString {
        // A candidate counts only if it is a regular file the process may execute;
        // canonicalFilePath then resolves links, so two names of one binary give one key.
        if (!isRegularFile(p) || ::access(QFile::encodeName(p).constData(), X_OK) != 0) return {};
        return QFileInfo(p).canonicalFilePath();
    };
    // A relative name containing a slash, like bin/tool, is rejected rather than resolved against
    // the current directory.
    if (name.contains(u'/')) return name.startsWith(u'/') ? canonical(name) : QString();
    // The first PATH directory holding an executable of that name wins.
    for (const QString& dir : path)
        if (QString found = canonical(dir + u'/' + name); !found.isEmpty()) return found;
    return {};
}

// True when the file's base name is listed in PlatformFacts::programRunners; entries are never
// indexed under such a program, so looking one up yields no app.
bool runsOtherPrograms(const QString& program) {
    const QString file = program.mid(program.lastIndexOf(u'/') + 1);
    const QByteArray utf8 = file.toUtf8();
    const std::string_view name(utf8.constData(), size_t(utf8.size()));
    return std::find(PlatformFacts::programRunners.begin(), PlatformFacts::programRunners.end(),
                     name) != PlatformFacts::programRunners.end();
}

} // namespace

// Built by refreshIfStale. byProgram points at values inside byID; unordered_map nodes keep their
// addresses across rehashing, and byID is not changed once built.
struct LinuxDesktopApps::Index {
    QStringList dataFolders;
    QStringList searchPath;
    std::vector<FolderStamp> stamps; // every folder scanned, and the ones that were missing
    std::unordered_map<QString, Entry> byID;
    // Program file to the entries that start it, best first.
    std::unordered_map<QString, std::vector<const Entry*>> byProgram;
};

LinuxDesktopApps::LinuxDesktopApps() = default;
LinuxDesktopApps::~LinuxDesktopApps() = default;

// An unset, empty or relative XDG_DATA_HOME falls back to home plus /.local/share. Repeats of the
// home folder or within XDG_DATA_DIRS are dropped, keeping the first, so each rank names a
// distinct folder.
QStringList LinuxDesktopApps::dataFolders() {
    Environment& env = Environment::current();
    QStringList out;
    QString dataHome = env.value(QStringLiteral("XDG_DATA_HOME")).value_or(QString());
    if (!dataHome.startsWith(u'/')) dataHome = env.home() + QStringLiteral("/.local/share");
    out << QDir::cleanPath(dataHome);
    const QString dirs = env.value(QStringLiteral("XDG_DATA_DIRS")).value_or(QString());
    QStringList listed;
    for (const QString& d : dirs.split(u':', Qt::SkipEmptyParts))
        if (d.startsWith(u'/')) listed << QDir::cleanPath(d);
    // The default pair is used only when no absolute entry survives, so an XDG_DATA_DIRS of only
    // relative paths counts as unset.
    if (listed.isEmpty())
        listed = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    for (const QString& d : listed)
        if (!out.contains(d)) out << d;
    return out;
}

void LinuxDesktopApps::refreshIfStale() {
    const QStringList folders = dataFolders();
    const QStringList path = searchPath();
    // All stored stamps must still match, including the -1 of missing folders, so creating an
    // applications folder later also triggers a rebuild.
    if (index_ && index_->dataFolders == folders && index_->searchPath == path &&
        std::all_of(index_->stamps.begin(), index_->stamps.end(),
                    [](const FolderStamp& s) { return mtimeOf(s.path) == s.mtimeNs; }))
        return;

    auto index = std::make_unique<Index>();
    index->dataFolders = folders;
    index->searchPath = path;
    std::unordered_map<QString, std::vector<const Entry*>> byProgram;

    // rank is the folder's precedence index; it keeps the first definition of an id and breaks
    // ties in best.
    for (int rank = 0; rank < folders.size(); ++rank) {
        const QString root = folders[rank] + QStringLiteral("/applications");
        // Folders to scan with the id prefix their entries get.
        std::vector<std::pair<QString, QString>> pending{{root, QString()}};
        // depths runs in step with pending, one depth per queued folder; popping from the back
        // makes the walk depth-first.
        std::vector<int> depths{0};
        while (!pending.empty()) {
            auto [folder, prefix] = pending.back();
            const int depth = depths.back();
            pending.pop_back();
            depths.pop_back();
            // Every visited folder is stamped before it is read; a missing one is stamped with -1
            // and skipped.
            index->stamps.push_back({folder, mtimeOf(folder)});
            if (index->stamps.back().mtimeNs < 0) continue;
            const QFileInfoList items = QDir(folder).entryInfoList(
                QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
            for (const QFileInfo& item : items) {
                const QString name = item.fileName();
                if (item.isDir()) {
                    // The root is depth 0, so with kMaxDepth 4 the scan reaches applications/a/b/c
                    // but not a folder inside c.
                    if (depth + 1 < kMaxDepth) {
                        // Subfolder names join the id with a dash: applications/kde4/foo.desktop
                        // gets the id kde4-foo.
                        pending.push_back({item.filePath(), prefix + name + u'-'});
                        depths.push_back(depth + 1);
                    }
                    continue;
                }
                if (!name.endsWith(QStringLiteral(".desktop"))) continue;
                // chopped(8) removes the eight characters of ".desktop"; a file named just
                // ".desktop" gives an empty id and is skipped.
                const QString id = prefix + name.chopped(8);
                // The first data folder that has an id decides it, even by deleting it.
                if (id.isEmpty() || index->byID.count(id)) continue;
                Entry e{id, {}, rank};
                // An entry that cannot be read within kEntryCap or does not parse is still stored,
                // as hidden, so it keeps its id from lower-ranked folders and is never offered.
                const std::optional<QString> text = SmallFile::text(item.filePath(), kEntryCap);
                std::optional<DesktopEntry> parsed;
                if (text) parsed = DesktopEntry::parse(*text);
                if (parsed)
                    e.entry = std::move(*parsed);
                else
                    e.entry.hidden = true;
                index->byID.emplace(id, std::move(e));
            }
        }
    }

    // The reverse map is built after all ids are settled, so each id contributes only its winning
    // entry; hidden entries and types other than Application are never indexed.
    for (const auto& [id, e] : index->byID) {
        if (e.entry.hidden || e.entry.type != u"Application") continue;
        QStringList programs;
        // Both the command's program and TryExec are resolved; a TryExec resolving to the same
        // file as the program is not added twice.
        for (const QString& name : {e.entry.program(), e.entry.tryExec}) {
            const QString program = resolveProgram(name, path);
            if (program.isEmpty() || programs.contains(program) || runsOtherPrograms(program))
                continue;
            programs << program;
            // Candidates arrive in byID's iteration order; best ranks them itself by score, rank
            // and id.
            index->byProgram[program].push_back(&e);
        }
    }
    // The old index is replaced only once the new one is complete.
    index_ = std::move(index);
}

const LinuxDesktopApps::Entry* LinuxDesktopApps::best(const std::vector<const Entry*>& candidates,
                                                      const QString& file) const {
    // Several entries may start one program (an app and its URL handler): the one named like
    // the program wins, then one shown in menus, then the earlier data folder, then the id.
    const Entry* top = nullptr;
    // Example for file "tool": id "x.y.tool" has last piece "tool" and scores 2, plus 1 when shown
    // in menus, so 3; an entry "tool-url-handler" hidden from menus scores 0.
    auto score = [&file](const Entry* e) {
        // Without a dot lastIndexOf gives -1, so lastPiece is the whole id.
        const QString lastPiece = e->id.mid(e->id.lastIndexOf(u'.') + 1);
        int s = 0;
        if (e->id.compare(file, Qt::CaseInsensitive) == 0 ||
            lastPiece.compare(file, Qt::CaseInsensitive) == 0 ||
            e->entry.startupWMClass.compare(file, Qt::CaseInsensitive) == 0)
            s += 2;
        if (!e->entry.noDisplay) s += 1;
        return s;
    };
    for (const Entry* e : candidates) {
        if (!top) {
            top = e;
            continue;
        }
        const int a = score(e), b = score(top);
        // Equal scores go to the lower rank, then the smaller id, so the choice does not depend on
        // candidate order.
        if (a > b || (a == b && (e->rank < top->rank || (e->rank == top->rank && e->id < top->id))))
            top = e;
    }
    return top;
}

std::optional<AppBundle> LinuxDesktopApps::bundle(const QString&) {
    return std::nullopt;
}

// Only absolute paths are looked up; the canonical path matches byProgram's canonical keys, and
// the path as given is used when it cannot be canonicalized.
std::optional<DesktopApp> LinuxDesktopApps::appForExecutable(const QString& path) {
    if (!path.startsWith(u'/')) return std::nullopt;
    QString file = QFileInfo(path).canonicalFilePath();
    if (file.isEmpty()) file = path;
    // The lock covers both refresh and lookup, because a rebuild replaces index_ and frees the
    // entries e points into.
    std::lock_guard lock(mutex_);
    refreshIfStale();
    auto it = index_->byProgram.find(file);
    if (it == index_->byProgram.end() || it->second.empty()) return std::nullopt;
    // best receives the file's base name, matched against the id, the id's last piece and
    // StartupWMClass.
    const Entry* e = best(it->second, file.mid(file.lastIndexOf(u'/') + 1));
    return DesktopApp{e->id, e->entry.name, !e->entry.icon.isEmpty()};
}

// The icon name and folder list are copied under the lock so the file searches below run without
// holding it.
std::optional<QString> LinuxDesktopApps::iconFile(const QString& appID) {
    QString icon;
    QStringList folders;
    {
        std::lock_guard lock(mutex_);
        refreshIfStale();
        auto it = index_->byID.find(appID);
        if (it == index_->byID.end() || it->second.entry.hidden) return std::nullopt;
        icon = it->second.entry.icon;
        folders = index_->dataFolders;
    }
    if (icon.isEmpty()) return std::nullopt;
    // An absolute icon path is returned only if it is a regular file; any other value containing a
    // slash is rejected.
    if (icon.startsWith(u'/')) {
        if (isRegularFile(icon)) return icon;
        return std::nullopt;
    }
    if (icon.contains(u'/')) return std::nullopt;

    // A theme name may come with the file's extension, which the lookup leaves off.
    static const QRegularExpression extension(QStringLiteral("\\.(png|svg|xpm)$"));
    QString name = icon;
    // For example "tool.png" becomes "tool"; ".png" alone becomes empty and is rejected below.
    name.remove(extension);
    if (name.isEmpty()) return std::nullopt;

    static const QRegularExpression sized(QStringLiteral("^([0-9]+)x([0-9]+)$"));
    struct Found {
        int size;
        int rank;
        QString file;
    };
    std::vector<Found> found;
    for (int rank = 0; rank < folders.size(); ++rank) {
        const QString theme = folders[rank] + QStringLiteral("/icons/hicolor");
        const QString svg =
            theme + QStringLiteral("/scalable/apps/") + name + QStringLiteral(".svg");
        // The scalable SVG gets INT_MAX so it sorts above every sized PNG.
        if (isRegularFile(svg)) found.push_back({INT_MAX, rank, svg});
        const QStringList sizes = QDir(theme).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& s : sizes) {
            const auto m = sized.match(s);
            // Only square folders like 48x48 count; 48x32 is skipped.
            if (!m.hasMatch() || m.captured(1) != m.captured(2)) continue;
            const QString png =
                theme + u'/' + s + QStringLiteral("/apps/") + name + QStringLiteral(".png");
            if (isRegularFile(png)) found.push_back({m.captured(1).toInt(), rank, png});
        }
    }
    // Largest first, then lower rank: 256x256 from /usr/share beats 48x48 from the home folder,
    // while at equal size the home folder wins.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.size != b.size ? a.size > b.size : a.rank < b.rank;
    });
    if (!found.empty()) return found.front().file;

    const QString pixmaps = QString::fromLatin1(PlatformFacts::pixmaps) + u'/';
    // When an extension was stripped, the icon name as written is tried in pixmaps first, then the
    // bare name with each extension in turn.
    if (name != icon && isRegularFile(pixmaps + icon)) return pixmaps + icon;
    for (const char* ext : {".png", ".svg", ".xpm"})
        if (isRegularFile(pixmaps + name + QLatin1String(ext)))
            return pixmaps + name + QLatin1String(ext);
    return std::nullopt;
}

} // namespace platform
