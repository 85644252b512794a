/*
 * Defines lcPanel, the logging category that the header declares.
 */
#include "ui/panel/PanelLog.h"

Q_LOGGING_CATEGORY(lcPanel, "tolvenor.panel")
