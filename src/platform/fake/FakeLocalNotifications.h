/*
 * Stands in for the notification service in tests: available() and requestAuthorization() only
 * bump a public counter, and post() appends each title and body pair to `posted` in call order
 * without showing anything. `available()` keeps answering the value given at construction.
 */
#pragma once
#include "platform/LocalNotifications.h"

#include <utility>
#include <vector>

namespace platform {

// Notifications kept in memory for tests to read.
class FakeLocalNotifications : public LocalNotifications {
public:
    explicit FakeLocalNotifications(bool available = true) : available_(available) {}

    bool available() override {
        ++availabilityChecks;
        return available_;
    }
    void requestAuthorization() override { ++authorizationRequests; }
    void post(const QString& title, const QString& body) override {
        posted.emplace_back(title, body);
    }

    std::vector<std::pair<QString, QString>> posted; // title, body
    int authorizationRequests = 0;
    int availabilityChecks = 0;

private:
    bool available_;
};

} // namespace platform
