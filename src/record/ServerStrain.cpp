/*
 * Turns one server reading into at most one warning. A paused server gets none, growing memory is
 * checked first, and a core kept busy is checked only when memory has not grown.
 */
#include "record/ServerStrain.h"

#include "platform/Format.h"

#include <cmath>
#include <QHash>

namespace {

QString gigabytes(double gb) {
    return QString::asprintf("%.1f GB", gb);
}

// The figures arrive rounded to tenths; comparing them as whole tenths keeps a growth of
// exactly 1.0 GB (0.4 to 1.4) from falling short through binary rounding.
qint64 tenths(double gb) {
    return std::llround(gb * 10.0);
}

} // namespace

std::optional<ServerStrain> ServerStrain::of(const Reading& r) {
    if (r.paused) return std::nullopt;
    if (r.gbWas && r.gbWasMin) {
        const qint64 now = tenths(r.gb), was = tenths(*r.gbWas);
        // In tenths, the new figure must be at least 1.5 times the old one and at least 1.0 GB
        // higher. From 2.0 to 3.0 gives 60 ≥ 60 and 10 ≥ 10, so it warns. From 0.8 to 1.4 passes
        // the ratio but is only 6 tenths up.
        if (2 * now >= 3 * was && now - was >= 10) {
            return ServerStrain{
                Kind::growing, gigabytes(r.gb), QStringLiteral("Its memory keeps growing"),
                QStringLiteral("From ") + gigabytes(*r.gbWas) + QStringLiteral(" to ") +
                    gigabytes(r.gb) + QStringLiteral(" in the last ") + Format::age(*r.gbWasMin) +
                    QStringLiteral(". Restarting it gives the memory back.")};
        }
    }
    // A busy warning needs at least ten minutes and a whole core, 100 percent or more.
    if (r.busyMin && *r.busyMin >= 10 && r.cpu >= 100) {
        return ServerStrain{
            Kind::busy, QString::number(r.cpu) + u'%', QStringLiteral("A core flat out"),
            QStringLiteral("It has kept a full core busy for ") + Format::age(*r.busyMin) +
                QStringLiteral(". Pausing or restarting it stops the heat.")};
    }
    return std::nullopt;
}

size_t qHash(const ServerStrain& s, size_t seed) {
    // Hashes the same four fields that the defaulted equality compares.
    return qHashMulti(seed, int(s.kind), s.value, s.title, s.sentence);
}
