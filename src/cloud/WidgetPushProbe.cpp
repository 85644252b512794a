/*
 * Runs one widget push on the app container's private database inside a local event loop and
 * prints each line of its answer to standard output. A single-shot deadline also quits the loop,
 * and `code` records which came first: it is set only when the pusher answers.
 */
#include "cloud/WidgetPushProbe.h"

#include "cloud/WidgetPusher.h"
#include "platform/CloudService.h"

#include <cstdio>
#include <QEventLoop>
#include <QTimer>

namespace WidgetPushProbe {

int run(int limit) {
    const std::shared_ptr<platform::CloudContainer> container =
        platform::CloudService::current().container(platform::CloudService::appContainer());
    WidgetPusher pusher;
    QEventLoop loop;
    std::optional<int> code;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(limit);
    // The push starts once the loop runs, where its answers arrive.
    QTimer::singleShot(0, &loop, [&] {
        pusher.push(&container->privateDatabase(), [&](const QStringList& lines) {
            if (code) return;
            for (const QString& line : lines) {
                std::fputs((line + u'\n').toUtf8().constData(), stdout);
                std::fflush(stdout);
            }
            code = 0;
            loop.quit();
        });
    });
    loop.exec();
    // A deadline that fires before any answer leaves `code` empty, so the result is 1.
    return code.value_or(1);
}

} // namespace WidgetPushProbe
