/*
 * Turns stored ticket histories into CSV or JSON text. The two parse functions turn words into the
 * values that run() takes in its options; run() makes a time range of the days, reads the tickets
 * over a read-only connection and hands them to csv() or json(). Both renderers use the same
 * helpers for instants and for seconds to ready, so the formats agree on those values. The fields
 * are spelled out in columns(), csv() and json() separately: a new one goes into all three, and at
 * the same position in the first two.
 */
#include "features/history/data/KdsHistoryReport.h"

#include "features/history/data/KdsHistoryDatabase.h"
#include "features/history/domain/KdsServiceFigures.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <limits>

namespace KdsHistoryReport {

namespace {

// An unset instant still yields a field, an empty one, so the columns after it keep their places.
QString timeOrEmpty(const std::optional<qint64> &ms)
{
    return ms ? isoTime(*ms) : QString();
}

// The key stays in the object with a null value, so every row has the same keys.
QJsonValue timeOrNull(const std::optional<qint64> &ms)
{
    return ms ? QJsonValue(isoTime(*ms)) : QJsonValue(QJsonValue::Null);
}

// Ten significant digits, trailing zeros dropped: 2.0 gives "2", and a sum such as 0.1 + 0.2 gives
// "0.3" without its binary rounding error.
QString quantityText(double quantity)
{
    return QString::number(quantity, 'g', 10);
}

// RFC 4180: a field with a separator, a quote or a line break is quoted,
// its quotes doubled.
QString csvField(const QString &text)
{
    static const QRegularExpression special(QStringLiteral("[\",\r\n]"));
    if (!text.contains(special))
        return text;
    // Inner quotes are doubled before the outer pair goes on, or the outer pair would be doubled
    // too: Tea "L" becomes "Tea ""L""".
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Packs a ticket's lines into one CSV field, as in "Soup x2 (started ..., ready ..., stepped back
// 1); Bread x1". The brackets appear only when a line has something to tell. The commas inside are
// harmless because csv() passes the result through csvField().
QString linesText(const QList<KdsLineHistory> &lines)
{
    QStringList parts;
    for (const KdsLineHistory &line : lines) {
        QStringList times;
        if (line.startedAt)
            times << QStringLiteral("started ") + isoTime(*line.startedAt);
        if (line.readyAt)
            times << QStringLiteral("ready ") + isoTime(*line.readyAt);
        if (line.stepsBack > 0)
            times << QStringLiteral("stepped back %1").arg(line.stepsBack);
        QString part = line.productName + QStringLiteral(" x") + quantityText(line.quantity);
        if (!times.isEmpty())
            part += QStringLiteral(" (") + times.join(QStringLiteral(", ")) + QLatin1Char(')');
        parts << part;
    }
    return parts.join(QStringLiteral("; "));
}

// Whole seconds, the rest cut off: 5999 ms gives 5. A ticket without a time to ready stays without
// a value, so it is not mistaken for one that took 0 seconds.
std::optional<qint64> secondsToReady(const KdsTicketHistory &t)
{
    const std::optional<qint64> ms = kdsTimeToReady(t);
    return ms ? std::optional(*ms / 1000) : std::nullopt;
}

// Three states: "1" late, "0" not late, and empty when lateness is not known.
QString lateText(const KdsTicketHistory &t)
{
    return t.late ? (*t.late ? QStringLiteral("1") : QStringLiteral("0")) : QString();
}

} // namespace

std::optional<QDate> parseDay(const QString &text, const QDate &today)
{
    const QString word = text.trimmed().toLower();
    if (word == QLatin1String("today"))
        return today;
    if (word == QLatin1String("yesterday"))
        return today.addDays(-1);
    // The pattern settles the form, with four, two and two digits and nothing around them. The
    // calendar is checked afterwards, so 2026-02-30 passes here and is turned down by isValid().
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (!shape.match(word).hasMatch())
        return std::nullopt;
    const QDate day = QDate::fromString(word, Qt::ISODate);
    return day.isValid() ? std::optional(day) : std::nullopt;
}

std::optional<Format> parseFormat(const QString &text)
{
    const QString word = text.trimmed().toLower();
    if (word == QLatin1String("csv"))
        return Format::csv;
    if (word == QLatin1String("json"))
        return Format::json;
    return std::nullopt;
}

const QStringList &columns()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QStringList names{
        QStringLiteral("order_id"),     QStringLiteral("order_number"), QStringLiteral("service_mode"),
        QStringLiteral("channel"),      QStringLiteral("stations"),     QStringLiteral("target_minutes"),
        QStringLiteral("fired_at"),     QStringLiteral("shown_at"),     QStringLiteral("started_at"),
        QStringLiteral("ready_at"),     QStringLiteral("time_to_ready_s"), QStringLiteral("late"),
        QStringLiteral("bumped_at"),    QStringLiteral("bumped_by_id"), QStringLiteral("bumped_by"),
        QStringLiteral("served_at"),    QStringLiteral("served_by_id"), QStringLiteral("served_by"),
        QStringLiteral("undos"),        QStringLiteral("recalls"),      QStringLiteral("stopped_at"),
        QStringLiteral("cancelled_at"), QStringLiteral("left_at"),      QStringLiteral("lines"),
    };
    return names;
}

QString isoTime(qint64 ms)
{
    // Written as plain local time, the ISO text would carry no offset. This format also leaves out
    // the milliseconds.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms);
    // Carries the offset in force at that instant, so a summer and a winter
    // time each read right.
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
}

QString csv(const QList<KdsTicketHistory> &tickets)
{
    // The header is written before any ticket, so an empty list still gives a valid one-line
    // table.
    QString text = columns().join(QLatin1Char(',')) + QStringLiteral("\r\n");
    for (const KdsTicketHistory &t : tickets) {
        const std::optional<qint64> seconds = secondsToReady(t);
        const QStringList fields{
            t.orderId,
            QString::number(t.orderNumber),
            t.serviceMode,
            t.channel,
            t.stations.join(QLatin1Char(' ')),
            QString::number(t.targetMinutes),
            isoTime(t.firedAt),
            isoTime(t.shownAt),
            timeOrEmpty(t.startedAt),
            timeOrEmpty(t.readyAt),
            seconds ? QString::number(*seconds) : QString(),
            lateText(t),
            timeOrEmpty(t.bumpedAt),
            t.bumpedById,
            t.bumpedBy,
            timeOrEmpty(t.servedAt),
            t.servedById,
            t.servedBy,
            QString::number(t.undos),
            QString::number(t.recalls),
            timeOrEmpty(t.stoppedAt),
            timeOrEmpty(t.cancelledAt),
            timeOrEmpty(t.leftAt),
            linesText(t.lines),
        };
        // Every field goes through csvField(), numbers and times included, so no value can shift
        // the columns whatever text it holds.
        QStringList quoted;
        for (const QString &field : fields)
            quoted << csvField(field);
        text += quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return text;
}

QByteArray json(const QList<KdsTicketHistory> &tickets)
{
    // A default QJsonValue is null. Only the ids and names of who bumped or served go through
    // this; other texts, such as the channel, stay "" when empty.
    const auto textOrNull = [](const QString &text) { return text.isEmpty() ? QJsonValue() : QJsonValue(text); };
    QJsonArray rows;
    for (const KdsTicketHistory &t : tickets) {
        QJsonArray lines;
        for (const KdsLineHistory &line : t.lines)
            lines.append(QJsonObject{{QStringLiteral("line_id"), line.lineId},
                                     {QStringLiteral("product_id"), line.productId},
                                     {QStringLiteral("product"), line.productName},
                                     {QStringLiteral("quantity"), line.quantity},
                                     {QStringLiteral("stations"), QJsonArray::fromStringList(line.stations)},
                                     {QStringLiteral("fired_at"), timeOrNull(line.firedAt)},
                                     {QStringLiteral("started_at"), timeOrNull(line.startedAt)},
                                     {QStringLiteral("ready_at"), timeOrNull(line.readyAt)},
                                     {QStringLiteral("steps_back"), line.stepsBack}});
        const std::optional<qint64> seconds = secondsToReady(t);
        // QJsonObject keeps its keys sorted, so the output does not follow the order written here;
        // readers must go by key.
        rows.append(QJsonObject{
            {QStringLiteral("order_id"), t.orderId},
            {QStringLiteral("order_number"), t.orderNumber},
            {QStringLiteral("service_mode"), t.serviceMode},
            {QStringLiteral("channel"), t.channel},
            {QStringLiteral("stations"), QJsonArray::fromStringList(t.stations)},
            {QStringLiteral("target_minutes"), t.targetMinutes},
            {QStringLiteral("fired_at"), isoTime(t.firedAt)},
            {QStringLiteral("shown_at"), isoTime(t.shownAt)},
            {QStringLiteral("started_at"), timeOrNull(t.startedAt)},
            {QStringLiteral("ready_at"), timeOrNull(t.readyAt)},
            {QStringLiteral("time_to_ready_s"), seconds ? QJsonValue(double(*seconds)) : QJsonValue()},
            {QStringLiteral("late"), t.late ? QJsonValue(*t.late) : QJsonValue()},
            {QStringLiteral("bumped_at"), timeOrNull(t.bumpedAt)},
            {QStringLiteral("bumped_by_id"), textOrNull(t.bumpedById)},
            {QStringLiteral("bumped_by"), textOrNull(t.bumpedBy)},
            {QStringLiteral("served_at"), timeOrNull(t.servedAt)},
            {QStringLiteral("served_by_id"), textOrNull(t.servedById)},
            {QStringLiteral("served_by"), textOrNull(t.servedBy)},
            {QStringLiteral("undos"), t.undos},
            {QStringLiteral("recalls"), t.recalls},
            {QStringLiteral("stopped_at"), timeOrNull(t.stoppedAt)},
            {QStringLiteral("cancelled_at"), timeOrNull(t.cancelledAt)},
            {QStringLiteral("left_at"), timeOrNull(t.leftAt)},
            {QStringLiteral("lines"), lines},
        });
    }
    return QJsonDocument(rows).toJson(QJsonDocument::Indented);
}

int run(const QString &path, const Options &options, QTextStream &out, QTextStream &err)
{
    // The range is half-open, so the last day is included by ending at the start of the next one:
    // from and to both 2026-03-14 cover the 14th up to the start of the 15th. Stepping by calendar
    // day instead of adding 24 hours also holds on days when the clocks change. A missing bound
    // becomes the limit of qint64.
    const qint64 from = options.from ? kdsDayStart(*options.from) : std::numeric_limits<qint64>::min();
    const qint64 to = options.to ? kdsDayStart(options.to->addDays(1)) : std::numeric_limits<qint64>::max();
    QList<KdsTicketHistory> tickets;
    // Looked for before opening, so that a missing file is told apart from an unreadable one. The
    // notice goes to err, leaving out with nothing but the report: a lone CSV header or an empty
    // JSON array.
    if (!QFileInfo::exists(path)) {
        err << "kds: no history recorded yet (" << path << "); the report is empty\n";
    } else {
        KdsHistoryDatabase db(path, KdsHistoryDatabase::Mode::readOnly);
        if (!db.open()) {
            err << "kds: cannot read the history " << path << ": " << db.error() << "\n";
            return 1;
        }
        // A failed read and a range without tickets both return an empty list; only this text
        // tells them apart. Nothing has gone to out yet, so a failure leaves no partial report
        // there.
        QString problem;
        tickets = db.tickets(from, to, true, &problem);
        if (!problem.isEmpty()) {
            err << "kds: cannot read the history " << path << ": " << problem << "\n";
            return 1;
        }
    }
    // The JSON bytes are UTF-8 and are decoded first, so the stream applies its own encoding to
    // both formats alike.
    if (options.format == Format::json)
        out << QString::fromUtf8(json(tickets));
    else
        out << csv(tickets);
    // The stream buffers; flushing here hands the text on before the caller acts on the exit code.
    out.flush();
    return 0;
}

} // namespace KdsHistoryReport
