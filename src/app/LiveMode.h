#pragma once
// Live mode: while the phone watches, the model reads the CPU load and the processes every 3
// seconds instead of every 15 and pushes the status after each reading, for two minutes after the
// last
// "/live". It ends by itself. Main thread only.

class LoadMonitor;
class ProcessMonitor;
class QDateTime;
class QObject;
class QTimer;

namespace LiveMode {

inline constexpr int intervalMs = 3000;
inline constexpr int spanSeconds = 120;

// What live mode reads and keeps: the two monitors it peeks, where its end and its timer are
// kept, and how the status goes out. The application model is one.
class Host {
public:
    virtual LoadMonitor& load() const = 0;
    virtual ProcessMonitor& process() const = 0;
    virtual const QDateTime& liveUntil() const = 0;
    virtual void setLiveUntil(const QDateTime& until) = 0;
    virtual QTimer* liveTimer() const = 0;
    virtual void setLiveTimer(QTimer* timer) = 0;
    // Writes the status record for the phone now, when a push is set up.
    virtual void pushLiveNow() = 0;
    // The object that owns the timer and is its context: the timer goes with it.
    virtual QObject& asObject() = 0;

protected:
    ~Host() = default;
};

// Sets the model's `liveUntil` to two minutes from now. When live mode is off, it also takes
// one reading at once (the baseline the first firing measures against; nothing is pushed yet)
// and starts the repeating timer, kept as the model's `liveTimer`. Each firing before
// `liveUntil` reads and pushes; the first one after it stops the timer and clears `liveTimer`.
void start(Host& model);

} // namespace LiveMode
