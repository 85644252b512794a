#pragma once
// Memory in use and who uses it: every 15 seconds the kernel's pressure level, the memory in
// use with a half-hour history, and the twelve heaviest users, grouped so that an application
// counts once with all its helpers and a command-line tool once per project folder. Also the
// display name of a process's executable, which the process sampler names processes by.

#include <cstdint>
#include <map>
#include <optional>
#include <QObject>
#include <QString>
#include <vector>

class QTimer;

class MemoryMonitor : public QObject {
    Q_OBJECT
public:
    // The kernel's pressure levels, by their numbers.
    enum class Pressure : int32_t { normal = 1, warning = 2, critical = 4 };
    // The level with that number; absent for any other number.
    static std::optional<Pressure> pressureFromRaw(int32_t raw);

    // One group of memory users: the processes of one name and one project folder.
    struct TopProcess {
        QString name;
        std::optional<QString> folder; // the working folder that split the group off
        double gb = 0;                 // summed footprint, 2^30 bytes
        int32_t pid = 0;               // the member with the largest footprint
        bool operator==(const TopProcess&) const = default;
    };

    // What one reading found; `usedGB` is absent when the memory figures could not be read.
    struct Reading {
        Pressure pressure = Pressure::normal;
        std::optional<double> usedGB;
        std::vector<TopProcess> topProcesses;
    };

    static constexpr size_t topLimit = 12;

    explicit MemoryMonitor(QObject* parent = nullptr);

    // Starts the 15-second readings and takes the first at once. Does nothing while the
    // program runs inert, or when already started.
    void start();
    // One reading: the running applications' names are taken here, the rest is read on the
    // thread pool and published here when done. A reading is published only if no reading
    // started after it has been published already.
    void tick();

    Pressure pressure() const { return pressure_; }
    double usedGB() const { return usedGB_; }
    const std::vector<TopProcess>& topProcesses() const { return topProcesses_; }
    const std::vector<double>& usedHistory() const { return usedHistory_; }
    // Installed memory in 2^30 bytes, read once at construction.
    double totalGB() const { return totalGB_; }

    // Plain setters for the state gallery's fixtures: they store, notify on a change and read
    // nothing.
    void setUsedGB(double value);
    void setUsedHistory(std::vector<double> history);

    // The readers a tick runs; they keep no state and are safe on any thread.
    static Pressure readPressure();
    static std::optional<double> readUsedGB();
    // The `limit` heaviest groups, heaviest first; `appNames` names processes by pid.
    static std::vector<TopProcess> readTopProcesses(size_t limit,
                                                    const std::map<int32_t, QString>& appNames);
    static Reading read(const std::map<int32_t, QString>& appNames);

signals:
    void pressureChanged();
    void usedGBChanged();
    void topProcessesChanged();
    void usedHistoryChanged();

private:
    friend struct MemoryMonitorProbe; // tests publish readings directly

    // Publishes reading number `sequence` unless a later one has been published already.
    void publish(uint64_t sequence, Reading reading);

    Pressure pressure_ = Pressure::normal;
    double usedGB_ = 0;
    std::vector<TopProcess> topProcesses_;
    std::vector<double> usedHistory_;
    double totalGB_ = 0;
    QTimer* timer_ = nullptr;
    uint64_t started_ = 0;   // readings started so far
    uint64_t published_ = 0; // the number of the newest reading published
};
