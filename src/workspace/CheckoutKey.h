#pragma once
// One checkout of one project: "main" for a repository's main working copy, else the linked
// worktree's folder name. Keys the scanner's dirty counts and names the checkout of a changes
// request from the phone.

#include <QHashFunctions>
#include <QString>

struct CheckoutKey {
    QString project;
    QString checkout;

    bool operator==(const CheckoutKey&) const = default;
    bool operator<(const CheckoutKey& other) const {
        if (project != other.project) return project < other.project;
        return checkout < other.checkout;
    }
};

inline size_t qHash(const CheckoutKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.project, key.checkout);
}
