#include "platform/LanguageModel.h"

#include "platform/linux/LinuxLanguageModel.h"

#include <QJsonValue>

namespace platform {
namespace {
std::atomic<LanguageModel*> installedLanguageModel{nullptr};
} // namespace

bool LanguageModel::Schema::conforms(const QJsonObject& record) const {
    for (const Property& p : properties) {
        const QJsonValue v = record.value(p.name);
        switch (p.kind) {
        case Property::Kind::text:
            if (!v.isString()) return false;
            break;
        case Property::Kind::optionalText:
            if (!v.isUndefined() && !v.isNull() && !v.isString()) return false;
            break;
        case Property::Kind::flag:
            if (!v.isBool()) return false;
            break;
        }
    }
    return true;
}

LanguageModel& LanguageModel::current() {
    if (LanguageModel* m = installedLanguageModel.load(std::memory_order_acquire)) return *m;
    static LinuxLanguageModel real;
    return real;
}

void LanguageModel::install(LanguageModel* model) {
    installedLanguageModel.store(model);
}

} // namespace platform
