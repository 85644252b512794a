#include "ui/MenuRender.h"

#include "app/AppModel.h"
#include "app/DebugCLI.h"
#include "app/EventLoopWait.h"
#include "platform/AtomicFile.h"
#include "record/MachineStatus.h"
#include "ui/panel/MenuView.h"
#include "ui/panel/Theme.h"
#include "ui/WidgetImage.h"

#include <cstdio>
#include <QBuffer>

namespace MenuRender {
namespace {

void printLine(const QString& line) {
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

} // namespace

QImage render(AppModel& model, const MachineStatus& status, bool dark) {
    MenuView view(model, status, PanelTab::now);
    Theme::apply(&view, dark ? Scheme::dark : Scheme::light);
    // A widget that was never shown keeps its size changes pending until it is drawn: the
    // first pass hands them out (the body's scroll bar then knows it is not needed), the
    // second draws the settled panel.
    WidgetImage::render(&view, 2);
    return WidgetImage::render(&view, 2);
}

std::optional<int> handle(const QStringList& arguments, AppModel& model) {
    const QString name = QStringLiteral("--render-menu");
    const qsizetype at = arguments.indexOf(name);
    if (at < 0) return std::nullopt;
    // What follows the switch is the path, as typed, relative to the working folder; "--dark"
    // may stand anywhere, also right after the switch, and is never taken for the path.
    const QString darkSwitch = QStringLiteral("--dark");
    const bool dark = arguments.contains(darkSwitch);
    const QString path = at + 1 < arguments.size() && arguments.at(at + 1) != darkSwitch
                             ? arguments.at(at + 1)
                             : QStringLiteral("menu.png");

    EventLoopWait::runFor(EventLoopWait::modelSwitchWait());
    const QImage image = render(model, model.statusPayload(), dark);
    if (image.isNull()) return 1;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG") || png.isEmpty()) return 1;

    // A picture that could not be written is a failure, said as one: the old file, if any,
    // stays as it was.
    if (const auto error = AtomicFile::replace(path, png)) {
        printLine(QStringLiteral("render-menu: ") + *error);
        return 1;
    }
    printLine(QStringLiteral("wrote ") + path);
    return 0;
}

void runIfRequested(const QStringList& arguments, AppModel& model) {
    if (auto code = handle(arguments, model)) DebugCLI::endAfterModelSwitch(model, *code);
}

} // namespace MenuRender
