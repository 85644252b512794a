#pragma once
// Records what our own log categories ("tolvenor.*") and the SVG loader ("qt.svg") say while
// it lives, and passes everything on to the handler that was there before.

#include <QString>
#include <QtGlobal>
#include <vector>

class LogRecorder {
public:
    struct Line {
        QtMsgType type;
        QString category, text;
    };

    LogRecorder();
    ~LogRecorder();
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    const std::vector<Line>& lines() const { return lines_; }
    // Warnings and worse, one per line of text.
    QString warnings() const;

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& text);

    std::vector<Line> lines_;
    QtMessageHandler previous_;
};
