// Pictures and manifest: a view drawn at 2x to PNG, every state in light and dark, and the
// manifest written line by line.

#include "gallery/GalleryCard.h"
#include "gallery/StateGallery.h"
#include "platform/AtomicFile.h"
#include "ui/panel/Theme.h"
#include "ui/WidgetImage.h"

#include <cstdio>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLayout>
#include <QWidget>

namespace StateGallery {

namespace {

constexpr qreal kScale = 2;
// Rounds of pending events before the size is taken as it stands; a tree settles in two or
// three.
constexpr int kMaxSettleRounds = 8;

// The size the view asks for: its size hint within its limits, with the height its layout
// wants for that width. (adjustSize() would cap a window at two thirds of the screen.)
QSize fittingSize(QWidget* view) {
    QSize size = view->sizeHint().expandedTo(view->minimumSizeHint());
    if (QLayout* layout = view->layout(); layout && layout->hasHeightForWidth())
        size.setHeight(layout->totalHeightForWidth(size.width()));
    else if (view->sizePolicy().hasHeightForWidth())
        size.setHeight(view->heightForWidth(size.width()));
    return size.expandedTo(view->minimumSize()).boundedTo(view->maximumSize());
}

// Lets the tree deliver what building it posted (layout requests, deferred updates) until its
// fitting size stops changing, in place of a fixed wait.
void settle(QWidget* view) {
    view->ensurePolished();
    QSize last;
    for (int round = 0; round < kMaxSettleRounds; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        WidgetImage::settle(view);
        const QSize size = fittingSize(view);
        view->resize(size);
        if (QLayout* layout = view->layout()) layout->activate();
        // What the resize queued (a scroll area showing or hiding its bar) lands before the
        // picture.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        if (size == last) return;
        last = size;
    }
}

} // namespace

std::optional<QByteArray> png(QWidget* view, bool dark) {
    if (!view) return std::nullopt;
    Theme::apply(view, dark ? Scheme::dark : Scheme::light);
    settle(view);
    const auto* card = dynamic_cast<const GalleryCard*>(view);
    const QImage image = card ? card->picture(kScale) : WidgetImage::render(view, kScale);
    if (image.isNull()) return std::nullopt;
    QByteArray data;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return std::nullopt;
    if (data.isEmpty()) return std::nullopt;
    return data;
}

QString quote(const QString& text) {
    const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    if (json.size() < 4 || !json.startsWith("[\"") || !json.endsWith("\"]"))
        return QStringLiteral("\"\"");
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

QByteArray manifest(const std::vector<ManifestEntry>& entries) {
    QStringList lines;
    for (const ManifestEntry& e : entries) {
        const std::pair<const char*, QString> members[] = {
            {"group", e.group},
            {"state", e.state},
            {"title", e.title},
            {"description", e.description},
            {"light", e.light.value_or(QString())},
            {"dark", e.dark.value_or(QString())},
        };
        QStringList parts;
        for (const auto& [key, value] : members)
            parts << QStringLiteral("\"") + QLatin1String(key) + QStringLiteral("\": ") +
                         quote(value);
        lines << QStringLiteral("  {") + parts.join(QStringLiteral(", ")) + u'}';
    }
    return (QStringLiteral("[\n") + lines.join(QStringLiteral(",\n")) + QStringLiteral("\n]\n"))
        .toUtf8();
}

void printLine(const QString& line) {
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

bool renderAll(AppModel& model, const QString& folder, const std::vector<GalleryState>& list,
               const Print& print) {
    bool success = true;
    std::vector<ManifestEntry> entries;
    for (const GalleryState& state : list) {
        const QString groupFolder = folder + u'/' + state.group;
        // A folder that cannot be made shows as failed writes below.
        QDir().mkpath(groupFolder);
        ManifestEntry entry{state.group, state.state, state.title, state.description, {}, {}};
        for (const bool dark : {false, true}) {
            state.apply(model);
            const QString file =
                state.state + (dark ? QStringLiteral("-dark") : QString()) + QStringLiteral(".png");
            const QString name = state.group + u'/' + file;
            const std::unique_ptr<QWidget> view = state.view ? state.view(model) : nullptr;
            const std::optional<QByteArray> data = png(view.get(), dark);
            if (!data) {
                print(QStringLiteral("FAIL render ") + name);
                success = false;
                continue;
            }
            if (const auto error = AtomicFile::replace(groupFolder + u'/' + file, *data)) {
                print(QStringLiteral("FAIL write ") + name + QStringLiteral(": ") + *error);
                success = false;
                continue;
            }
            (dark ? entry.dark : entry.light) = name;
        }
        entries.push_back(entry);
        print(QStringLiteral("rendered ") + state.group + u'/' + state.state);
    }
    if (const auto error =
            AtomicFile::replace(folder + QStringLiteral("/manifest.json"), manifest(entries))) {
        print(QStringLiteral("FAIL write manifest.json: ") + *error);
        success = false;
    }
    print(QStringLiteral("wrote ") + QString::number(entries.size()) +
          QStringLiteral(" states to ") + folder);
    return success;
}

bool renderAll(AppModel& model, const QString& folder) {
    return renderAll(model, folder, states());
}

} // namespace StateGallery
