#pragma once
// The one way work that can wait on another program (a bus call, a process, a slow file) leaves
// the main thread: it runs on the shared thread pool and its result is applied on the main
// thread, where the program's state lives. Nothing here blocks the caller, and at the end of
// the program `finish` waits for every pool the program keeps, so no work runs on while the
// facilities it calls are torn down.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <type_traits>
#include <utility>

namespace OffMainThread {

// Pool priorities: what the person asked for goes first, the live readings next, background
// scans last.
inline constexpr int userInitiated = 1;
inline constexpr int utility = 0;
inline constexpr int background = -1;

// How long the end of the program waits for work still running off the main thread. A tool
// still running was ended at quit, so only work stuck on something else (a bus call that never
// answers, a hung mount) takes the whole wait.
inline constexpr int endWaitMs = 5000;

// A pool of the program's own, for work that must not hold back the shared pool (a stop's
// grace period, a hung model, reads that must stay in order). Made for the whole run, never
// destroyed, and waited for by `finish` with the shared pool. A pool that an object owns and
// joins itself is not made here.
QThreadPool& ownPool(int maxThreads);

// What becomes of work asked for before the end that has not started when the end begins.
enum class AtEnd {
    // Dropped: its only purpose was its result, and nobody is left to take it.
    drop,
    // Started all the same, within the end's wait: what the person asked for and cannot ask
    // again once the program is gone (a stop's signal). Its result is not handed back either.
    // Work asked for once the end has begun is dropped whatever it says.
    start,
};

// The program is ending: work not yet started is dropped (unless it was asked for with
// `AtEnd::start`), and no result is handed back to the main thread any more. Then waits until
// the shared pool and every pool of the program's own are idle, or the deadline passes; true
// when they are. Called on the main thread once its event loop is done, while the services and
// the facilities still exist; never from work on a pool. When it answers false the caller ends
// the process at once, without running the destructors the work still under way may call.
bool finish(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));

// Whether the end has begun. Any thread.
bool finishing();

inline bool onMainThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Runs `work` on `pool` and hands its result to `apply(receiver, result)` on the main thread.
// When the receiver is gone by then, `unclaimed(result)` gets it instead, so a result that owns
// something (a hold, a descriptor) can still be given back. `work` must not touch the receiver.
// Work that returns nothing is followed by `apply(receiver)` (or `unclaimed()`). A pool of the
// caller's own (`ownPool`, or one an object owns and joins) keeps slow work (a stop's grace
// period, a hung model) from holding back the shared pool, and a pool of one thread applies
// results in the order they were asked for.
// A result that belongs to the whole program rather than to one object takes the application
// as its receiver. `atEnd` says whether the work is still started when the end comes before it
// did.
template <typename Receiver, typename Work, typename Apply, typename Unclaimed>
void run(Receiver* receiver, QThreadPool& pool, int priority, Work work, Apply apply,
         Unclaimed unclaimed, AtEnd atEnd = AtEnd::drop) {
    using Result = std::invoke_result_t<Work&>;
    QPointer<Receiver> self(receiver);
    // Decided when it is asked for: work asked for once the end has begun could start after
    // the end's wait found the pools idle, under the destructors.
    const bool startAtEnd = atEnd == AtEnd::start && !finishing();
    pool.start(
        [self, startAtEnd, work = std::move(work), apply = std::move(apply),
         unclaimed = std::move(unclaimed)]() mutable {
            // Asked for before the end but not started: nobody is left to take its result.
            if (finishing() && !startAtEnd) return;
            if constexpr (std::is_void_v<Result>) {
                work();
                QCoreApplication* app = QCoreApplication::instance();
                if (!app || finishing()) return;
                QMetaObject::invokeMethod(
                    app,
                    [self, apply = std::move(apply), unclaimed = std::move(unclaimed)]() mutable {
                        if (self)
                            apply(self.data());
                        else
                            unclaimed();
                    },
                    Qt::QueuedConnection);
            } else {
                auto result = std::make_shared<Result>(work());
                QCoreApplication* app = QCoreApplication::instance();
                if (!app || finishing()) return;
                // The pointer is only looked at on the main thread, where the receiver lives.
                QMetaObject::invokeMethod(
                    app,
                    [self, result, apply = std::move(apply),
                     unclaimed = std::move(unclaimed)]() mutable {
                        if (self)
                            apply(self.data(), std::move(*result));
                        else
                            unclaimed(std::move(*result));
                    },
                    Qt::QueuedConnection);
            }
        },
        priority);
}

template <typename Receiver, typename Work, typename Apply>
void run(Receiver* receiver, QThreadPool& pool, int priority, Work work, Apply apply) {
    run(receiver, pool, priority, std::move(work), std::move(apply), [](auto&&...) {});
}

// The same on the shared pool.
template <typename Receiver, typename Work, typename Apply, typename Unclaimed>
void run(Receiver* receiver, int priority, Work work, Apply apply, Unclaimed unclaimed) {
    run(receiver, *QThreadPool::globalInstance(), priority, std::move(work), std::move(apply),
        std::move(unclaimed));
}

template <typename Receiver, typename Work, typename Apply>
void run(Receiver* receiver, int priority, Work work, Apply apply) {
    run(receiver, *QThreadPool::globalInstance(), priority, std::move(work), std::move(apply),
        [](auto&&...) {});
}

// Newest wins: each run takes a ticket when it starts; a result whose ticket is older than one
// already applied is dropped, so a slow early reading never overwrites a later one.
class Latest {
public:
    uint64_t begin() { return ++started_; }
    bool wins(uint64_t ticket) {
        if (ticket <= applied_) return false;
        applied_ = ticket;
        return true;
    }

private:
    uint64_t started_ = 0;
    uint64_t applied_ = 0;
};

// A value read from a source that can wait (a bus service, a slow file), for callers that must
// not wait: `get()` answers from the last reading at once and starts a new reading in the
// background (one at a time); off the main thread it reads at once, since waiting is harmless
// there. Readings are stored newest first. Thread-safe.
template <typename T> class Reading {
public:
    explicit Reading(std::function<T()> read, T initial = T{})
        : state_(std::make_shared<State>(std::move(read), std::move(initial))) {}

    T get() {
        if (!onMainThread()) {
            const uint64_t ticket = state_->begin();
            T value = state_->read();
            state_->store(ticket, value);
            return value;
        }
        refresh();
        return state_->value();
    }

    // The last reading, starting nothing.
    T last() const { return state_->value(); }

    // Starts a background reading unless one is under way.
    void refresh() {
        std::shared_ptr<State> state = state_;
        if (!state->startRefresh()) return;
        const uint64_t ticket = state->begin();
        // The state outlives its owner until the reading is back, so nothing dangles.
        QThreadPool::globalInstance()->start(
            [state, ticket] {
                if (!finishing()) state->store(ticket, state->read());
                state->endRefresh();
            },
            utility);
    }

private:
    struct State {
        State(std::function<T()> r, T initial) : read(std::move(r)), value_(std::move(initial)) {}
        uint64_t begin() {
            std::lock_guard lock(mutex);
            return latest.begin();
        }
        void store(uint64_t ticket, T v) {
            std::lock_guard lock(mutex);
            if (latest.wins(ticket)) value_ = std::move(v);
        }
        T value() {
            std::lock_guard lock(mutex);
            return value_;
        }
        bool startRefresh() {
            std::lock_guard lock(mutex);
            if (refreshing) return false;
            refreshing = true;
            return true;
        }
        void endRefresh() {
            std::lock_guard lock(mutex);
            refreshing = false;
        }

        std::function<T()> read;
        std::mutex mutex;
        Latest latest;
        T value_;
        bool refreshing = false;
    };
    std::shared_ptr<State> state_;
};

} // namespace OffMainThread
