#include "agents/SessionFiles.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <QFile>
#include <sys/stat.h>

namespace SessionFiles {
namespace {

constexpr QByteArrayView key = "\"cwd\":\"";

// The folder of a key found at `at`: one or more bytes other than a quote, then a quote.
// Searching the bytes is the same as searching the decoded text: UTF-8 decoding never turns
// an ASCII byte into anything else, nor anything else into an ASCII byte.
std::optional<QString> valueAt(const QByteArray& text, qsizetype at) {
    const qsizetype start = at + key.size();
    const qsizetype close = text.indexOf('"', start);
    if (close <= start) return std::nullopt;
    return QString::fromUtf8(text.constData() + start, close - start);
}

// Listing goes straight to the directory calls: the readers list every transcript folder on
// each watcher tick, and a stat per file is all they need.
class Dir {
public:
    explicit Dir(const QString& folder) : dir_(opendir(QFile::encodeName(folder).constData())) {}
    ~Dir() {
        if (dir_) closedir(dir_);
    }
    Dir(const Dir&) = delete;
    Dir& operator=(const Dir&) = delete;

    bool isOpen() const { return dir_ != nullptr; }
    dirent* next() { return readdir(dir_); }
    // Follows symbolic links.
    bool stat(const char* name, struct stat& st) const {
        return fstatat(dirfd(dir_), name, &st, 0) == 0;
    }

private:
    DIR* dir_;
};

bool isDotOrDotDot(const char* n) {
    return n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0));
}

} // namespace

std::optional<std::vector<File>> jsonlFiles(const QString& folder) {
    Dir dir(folder);
    if (!dir.isOpen()) return std::nullopt;
    std::vector<File> out;
    while (dirent* e = dir.next()) {
        const QByteArrayView name(e->d_name);
        if (!name.endsWith(".jsonl") || name.size() == 6) continue;
        if (e->d_type != DT_REG && e->d_type != DT_LNK && e->d_type != DT_UNKNOWN) continue;
        struct stat st;
        if (!dir.stat(e->d_name, st) || !S_ISREG(st.st_mode)) continue;
        const qint64 ms = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
        const QString decoded = QFile::decodeName(e->d_name);
        out.push_back(
            {decoded, folder + u'/' + decoded, QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)});
    }
    std::sort(out.begin(), out.end(), [](const File& a, const File& b) { return a.name < b.name; });
    return out;
}

QStringList subfolders(const QString& folder) {
    Dir dir(folder);
    QStringList out;
    if (!dir.isOpen()) return out;
    while (dirent* e = dir.next()) {
        if (isDotOrDotDot(e->d_name)) continue;
        if (e->d_type != DT_DIR) {
            struct stat st;
            if (e->d_type != DT_LNK && e->d_type != DT_UNKNOWN) continue;
            if (!dir.stat(e->d_name, st) || !S_ISDIR(st.st_mode)) continue;
        }
        out << QFile::decodeName(e->d_name);
    }
    out.sort();
    return out;
}

std::optional<QString> firstCwd(const QByteArray& text) {
    for (qsizetype at = text.indexOf(key); at >= 0; at = text.indexOf(key, at + 1))
        if (auto v = valueAt(text, at)) return v;
    return std::nullopt;
}

std::optional<QString> lastCwd(const QByteArray& text) {
    for (qsizetype at = text.lastIndexOf(key); at >= 0;
         at = at == 0 ? -1 : text.lastIndexOf(key, at - 1))
        if (auto v = valueAt(text, at)) return v;
    return std::nullopt;
}

} // namespace SessionFiles
