#pragma once
// Runs the event loop until a condition holds or a time limit passes.

#include <functional>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

// The final value of `done`.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}
