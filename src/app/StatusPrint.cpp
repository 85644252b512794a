#include "app/StatusPrint.h"

#include "app/AppModel.h"
#include "app/EventLoopWait.h"
#include "record/MachineStatus.h"

namespace StatusPrint {

int write(const MachineStatus& status, std::FILE* out, std::FILE* err) {
    QString error;
    // The object's keys come out sorted.
    const std::optional<QByteArray> json = status.encode(QJsonDocument::Indented, &error);
    if (!json) {
        std::fputs(
            ("print-status: the snapshot cannot be encoded: " + error + u'\n').toUtf8().constData(),
            err);
        std::fflush(err);
        return 1;
    }
    QByteArray bytes = *json;
    // The document ends in a newline of the JSON writer's; the snapshot is written without one.
    while (bytes.endsWith('\n'))
        bytes.chop(1);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out);
    std::fflush(out);
    return 0;
}

int run(AppModel& model) {
    EventLoopWait::runFor(EventLoopWait::modelSwitchWait());
    return write(model.statusPayload(), stdout, stderr);
}

} // namespace StatusPrint
