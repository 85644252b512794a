#pragma once
// Which git checkout holds a folder: walks up the folder's ancestors to the first `.git`
// entry, from the file system alone (no git process), and caches each answer for a minute.

#include <mutex>
#include <optional>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

class WorktreeLocator {
public:
    struct Place {
        enum class Kind { main, linked };
        Kind kind = Kind::main;
        QString root; // the folder that holds the `.git` entry
        QString repo; // the main checkout's folder, or the shared git folder when not ".git"
        std::optional<QString> gitdir; // absent when found only through a known layout
        bool operator==(const Place&) const = default;
    };

    // Where an agent keeps its worktrees inside a repository.
    struct Layout {
        QString agent;
        QStringList marker; // the path components right before a worktree's own folder
    };

    static const std::vector<Layout>& knownLayouts();

    // The one locator the program uses, created on first use.
    static WorktreeLocator& shared();

    WorktreeLocator() = default;
    WorktreeLocator(const WorktreeLocator&) = delete;
    WorktreeLocator& operator=(const WorktreeLocator&) = delete;

    // The place of an absolute folder (one trailing "/" ignored); absent outside git or for a
    // path that is not absolute. Safe from any thread.
    std::optional<Place> resolve(const QString& path, const QDateTime& now);

    // The git folder named by the `.git` file at `pointer`, in the folder `relativeTo`.
    static std::optional<QString> gitdir(const QString& pointer, const QString& relativeTo);

    static bool selfTest();

private:
    struct Entry {
        std::optional<Place> place;
        qint64 expires = 0; // milliseconds since the epoch
    };

    static std::optional<Place> checkout(const QString& folder);
    static std::optional<Place> layoutFallback(const QString& path);
    std::optional<Entry> lookup(const QString& path);
    void store(const QStringList& paths, const std::optional<Place>& place, qint64 now);

    QHash<QString, Entry> cache_;
    std::mutex lock_;
};
