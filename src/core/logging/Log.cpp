/*
 * Defines the logging categories and a Qt message handler that writes each record of INFO or above
 * as one UTF-8 line to standard output. Qt calls the handler only after install() has run.
 */
#include "core/logging/Log.h"

#include <cstdio>

Q_LOGGING_CATEGORY(lcApi, "kds.api", QtInfoMsg)
Q_LOGGING_CATEGORY(lcWs, "kds.ws", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDiscovery, "kds.discovery", QtInfoMsg)
Q_LOGGING_CATEGORY(lcEmployees, "kds.employees", QtInfoMsg)
Q_LOGGING_CATEGORY(lcWindowMode, "kds.window_mode", QtInfoMsg)
Q_LOGGING_CATEGORY(lcStorage, "kds.storage", QtInfoMsg)
Q_LOGGING_CATEGORY(lcApp, "kds.app", QtInfoMsg)

namespace Log {

QString levelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return QStringLiteral("FINE");
    case QtInfoMsg: return QStringLiteral("INFO");
    case QtWarningMsg: return QStringLiteral("WARNING");
    case QtCriticalMsg: return QStringLiteral("SEVERE");
    case QtFatalMsg: return QStringLiteral("SHOUT");
    }
    return QStringLiteral("INFO");
}

QString formatLine(QtMsgType type, const char *category, const QString &message)
{
    // A null or empty category becomes "root". A warning "late" in kds.api gives "[WARNING]
    // kds.api: late".
    const QString name = (category && *category) ? QString::fromUtf8(category) : QStringLiteral("root");
    return QLatin1Char('[') + levelName(type) + QStringLiteral("] ") + name + QStringLiteral(": ") + message;
}

namespace {

void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Drops debug records of every category, including one whose debug output a logging rule has
    // switched on.
    if (type == QtDebugMsg)
        return;
    const QByteArray line = formatLine(type, context.category, message).toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    // Flushed per record, so the line is out even when Qt ends the process after a fatal message.
    std::fflush(stdout);
}

} // namespace

void install()
{
    // Qt's own categories stay at their defaults; ours print INFO and up.
    QLoggingCategory::setFilterRules(QStringLiteral("kds.*.debug=false"));
    qInstallMessageHandler(handler);
}

} // namespace Log
