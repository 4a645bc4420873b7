#pragma once

#include <QLoggingCategory>
#include <QString>

// The named loggers. FINE records are qCDebug (hidden), INFO qCInfo,
// WARNING qCWarning, SEVERE qCCritical.
Q_DECLARE_LOGGING_CATEGORY(lcApi)
Q_DECLARE_LOGGING_CATEGORY(lcWs)
Q_DECLARE_LOGGING_CATEGORY(lcDiscovery)
Q_DECLARE_LOGGING_CATEGORY(lcEmployees)
Q_DECLARE_LOGGING_CATEGORY(lcWindowMode)
Q_DECLARE_LOGGING_CATEGORY(lcStorage)
Q_DECLARE_LOGGING_CATEGORY(lcApp)

namespace Log {

// "[LEVEL] name: message"
QString formatLine(QtMsgType type, const char *category, const QString &message);
QString levelName(QtMsgType type);

// Routes every record to standard output in the line format above, INFO and up.
void install();

} // namespace Log
