#pragma once
// For tests that run the real program in a private home: its widget pushes go to a closed port
// on 127.0.0.1 (through the hand-written relay setting), never to the product's relay.

#include <QDir>
#include <QFile>
#include <QString>

inline void keepWidgetPushesLocal(const QString& home) {
    const QString folder = home + QStringLiteral("/Library/Application Support/Tolvenor");
    QDir().mkpath(folder);
    QFile config(folder + QStringLiteral("/widget-push.json"));
    if (config.open(QIODevice::WriteOnly | QIODevice::Truncate))
        config.write(R"({"relayURL":"http://127.0.0.1:1/push","relaySecret":"test"})");
}
