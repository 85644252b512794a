#pragma once
// Finished encodes of Adobe Media Encoder, read from the log it appends to, as exact export
// jobs (done, failed or cancelled). Idle until the encoder has shown itself holding the
// machine awake; from then on it reads only what each log gained since the previous poll.

#include "jobs/JobDetector.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <QString>
#include <vector>

class MediaEncoderLog : public JobDetector {
public:
    using Logs = std::function<std::vector<QString>()>;

    // `logs` left empty reads the logs that `findLogs()` finds at each poll.
    explicit MediaEncoderLog(Logs logs = {});

    // What one poll reads of a log at most: the newest text of a log that gained more.
    static constexpr qint64 maxReadBytes = 1 << 20;

    QString name() const override { return QStringLiteral("exact:media-encoder-log"); }
    bool isExact() const override { return true; }

    // Upserts of the encodes that finished in the text appended since the previous poll.
    std::vector<JobUpdate> poll(const QDateTime& now, const JobTable& jobs) override;

    bool armed() const { return armed_; }
    const std::map<QString, uint64_t>& offsets() const { return offsets_; }

    // The encoder's log files that exist: "AMEEncodingLog.txt" in each entry of the folder
    // Documents/Adobe/Adobe Media Encoder of the home folder, in listing order.
    static std::vector<QString> findLogs();

    // One job per result line of `text`, in order, read at `now`.
    static std::vector<Job> parse(const QString& text, const QDateTime& now);

    // "00:12:03" as 723 seconds; none unless the text holds exactly three numbers.
    static std::optional<double> seconds(const QString& text);

    // The identifier the sleep-assertion detector reports for the encoder app.
    static inline const QString encoderID = QStringLiteral("com.adobe.ame.application");

private:
    Logs logs_;
    bool armed_ = false;
    std::map<QString, uint64_t> offsets_;
};
