/*
 * Holds a home folder and a name-to-value map that tests change through setHome and setValue and
 * the program reads through home and value, each access under one mutex.
 */
#pragma once
#include "platform/Environment.h"

#include <QMap>
#include <mutex>

namespace platform {

// A home folder and environment that tests set.
class FakeEnvironment : public Environment {
public:
    explicit FakeEnvironment(QString home = {}) : home_(std::move(home)) {}

    void setHome(QString home) {
        std::lock_guard lock(mutex_);
        home_ = std::move(home);
    }
    void setValue(const QString& name, std::optional<QString> value) {
        std::lock_guard lock(mutex_);
        // An absent value removes the name, so value then reports it unset rather than empty.
        if (value) vars_.insert(name, *value);
        else vars_.remove(name);
    }

    QString home() override {
        std::lock_guard lock(mutex_);
        return home_;
    }
    std::optional<QString> value(const QString& name) override {
        std::lock_guard lock(mutex_);
        auto it = vars_.find(name);
        if (it == vars_.end()) return std::nullopt;
        return *it;
    }

private:
    std::mutex mutex_;
    QString home_;
    QMap<QString, QString> vars_;
};

} // namespace platform
