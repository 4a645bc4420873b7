#pragma once

#include "features/history/domain/KdsHistoryRecords.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <optional>

// `kds --report`: the history as the office reads it, one row per ticket,
// times in ISO 8601 with the local offset. It opens the file read-only, so it
// runs beside a display that is recording.
namespace KdsHistoryReport {

enum class Format { csv, json };

struct Options {
    std::optional<QDate> from{}; // first local day, fired on or after
    std::optional<QDate> to{};   // last local day, included
    Format format = Format::csv;
};

// "YYYY-MM-DD", "today" or "yesterday"; none for anything else.
std::optional<QDate> parseDay(const QString &text, const QDate &today);
// "csv" or "json"; none for anything else.
std::optional<Format> parseFormat(const QString &text);

// The columns, in order; CSV's header and JSON's keys.
const QStringList &columns();
// "2026-03-14T12:00:05+05:00": the instant in this machine's zone.
QString isoTime(qint64 ms);
QString csv(const QList<KdsTicketHistory> &tickets);
QByteArray json(const QList<KdsTicketHistory> &tickets);

// Prints the report of the history at `path`; the exit code. A history not
// started yet is an empty report (said on `err`); one that cannot be read is
// an error, exit 1.
int run(const QString &path, const Options &options, QTextStream &out, QTextStream &err);

} // namespace KdsHistoryReport
