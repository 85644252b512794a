#pragma once
// What the program remembers of each repository folder it asked git about: whether it answered
// before (it then gets the longer time limit, since a large repository whose cache went cold
// can be slow and still fine), and, after git ran out of time there, until when it is left
// alone. A stuck repository thus costs one refresh and then nothing for a while.

#include <chrono>
#include <mutex>
#include <QHash>
#include <QString>

class RepositoryAnswers {
public:
    using Clock = std::chrono::steady_clock;
    struct Standing {
        bool paused = false;         // not to be asked now
        bool answeredBefore = false; // gets the longer limit
    };

    // How long a repository is left alone after its `timeouts`-th time-out in a row:
    // 5 minutes, doubling with each further one, at most an hour.
    static std::chrono::minutes pauseAfter(int timeouts);

    Standing standing(const QString& folder, Clock::time_point now);
    // A run ran out of time: leave the folder alone, longer than the time before.
    void timedOut(const QString& folder, Clock::time_point now);
    // Everything asked in one go came back in time: a later pause starts from the shortest.
    void answered(const QString& folder);

    // The one the program's git runs share. Thread-safe, like every instance.
    static RepositoryAnswers& shared();

private:
    struct Entry {
        bool answered = false;
        int timeouts = 0;
        Clock::time_point pausedUntil{};
    };
    // Called with the lock held.
    void makeRoom(const QString& folder, Clock::time_point now);

    std::mutex mutex_;
    QHash<QString, Entry> entries_;
};
