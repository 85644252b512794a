/*
 * Hooks Qt's message handler for the recorder's lifetime. A file-level pointer lets the static
 * handler reach the live recorder, so only one recorder can be active at a time. Teardown puts the
 * earlier handler back.
 */
#include "LogRecorder.h"

#include <QStringList>

namespace {
LogRecorder* active = nullptr;
}

LogRecorder::LogRecorder() {
    active = this;
    previous_ = qInstallMessageHandler(&LogRecorder::handler);
}

LogRecorder::~LogRecorder() {
    qInstallMessageHandler(previous_);
    active = nullptr;
}

QString LogRecorder::warnings() const {
    QStringList out;
    for (const Line& l : lines_)
        if (l.type != QtDebugMsg && l.type != QtInfoMsg) out << l.category + ": " + l.text;
    return out.join('\n');
}

void LogRecorder::handler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    const QString category = QString::fromLatin1(context.category ? context.category : "");
    // Only categories starting with tolvenor or qt.svg are kept, and each message of any category
    // still goes on to the earlier handler.
    if (active && (category.startsWith(QStringLiteral("tolvenor")) ||
                   category.startsWith(QStringLiteral("qt.svg"))))
        active->lines_.push_back({type, category, text});
    if (active && active->previous_) active->previous_(type, context, text);
}
