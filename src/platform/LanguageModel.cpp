/*
 * Checks a generated record against its schema one property at a time.
 */
#include "platform/LanguageModel.h"

#include <QJsonValue>

namespace platform {

bool LanguageModel::Schema::conforms(const QJsonObject& record) const {
    for (const Property& p : properties) {
        const QJsonValue v = record.value(p.name);
        switch (p.kind) {
        case Property::Kind::text:
            if (!v.isString()) return false;
            break;
        case Property::Kind::optionalText:
            // An optional text passes when it is missing (undefined) or JSON null; a number or a
            // Boolean there fails.
            if (!v.isUndefined() && !v.isNull() && !v.isString()) return false;
            break;
        case Property::Kind::flag:
            if (!v.isBool()) return false;
            break;
        }
    }
    // Members that the schema does not name are never looked at.
    return true;
}

} // namespace platform
