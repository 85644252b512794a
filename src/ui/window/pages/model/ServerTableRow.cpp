/*
 * Builds a row identity that lasts across snapshots: the pid when there is one, otherwise kind,
 * first port and folder.
 */
#include "ui/window/pages/model/ServerTableRow.h"

QString ServerTableRow::id() const {
    if (server.pid) return QString::number(*server.pid);
    const qint64 port = server.ports.empty() ? 0 : server.ports.front();
    return server.kind + u'|' + QString::number(port) + u'|' + server.dir;
}
