#pragma once
// Where a folder sits in git, in the words a person sees: the project, which checkout of it,
// the branch and the folder's place inside the checkout. Reads only files, never runs git.

#include <optional>
#include <QString>

class Checkout {
public:
    QString project;               // the repository's folder name, without a trailing ".git"
    QString checkout;              // "main" for the main working copy, else the worktree's folder
    std::optional<QString> subdir; // below the root, no leading "/"; absent at the root itself
    QString root;                  // the checkout's root folder

    // The branch the checkout is on; absent without a git folder, an unreadable HEAD, or a
    // detached HEAD.
    const std::optional<QString>& branch() const { return branch_; }

    // The checkout that holds an absolute folder; absent outside git.
    static std::optional<Checkout> at(const QString& path);

    // "project · branch", "project · worktree" or just "project".
    QString label() const;

    // The branch named by the HEAD file at `head`: what follows "ref: refs/heads/"; otherwise
    // (detached) the 7-character short commit id when `detachedAsSHA`, else absent.
    static std::optional<QString> branch(const QString& head, bool detachedAsSHA);

    // The branch of the checkout rooted at `worktree`, read through its `.git` file; a
    // detached HEAD gives the short commit id. A main checkout (a `.git` folder) gives none.
    static std::optional<QString> branch(const QString& worktree);

private:
    std::optional<QString> branch_;
};
