/*
 * Keeps a kitchen ticket history in SQLite, as one summary row per ticket plus a log of events.
 * Opening checks and migrates the file; a writer whose file is damaged moves it aside and starts a
 * new one, while a reader only accepts the exact schema. Writing applies a batch of events in one
 * transaction, finding or creating each ticket through a cache of row ids. Reading returns the
 * summary rows and, on request, rebuilds each line's times by replaying its logged events. The
 * connection, its prepared statements and the id cache live and end together, and m_corrupt tells
 * whether the last failure blamed the file.
 */
#include "features/history/data/KdsHistoryDatabase.h"

#include "core/storage/PreferenceStore.h"
#include "features/history/data/KdsHistoryLog.h"
#include "features/history/domain/KdsServiceFigures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

#include <atomic>

Q_LOGGING_CATEGORY(lcHistory, "kds.history", QtInfoMsg)

namespace {

// SQLite's primary result codes that say the file itself is bad, as opposed
// to the disk or a lock.
constexpr int kSqlitePerm = 3;
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteCantOpen = 14;
constexpr int kSqliteNotADb = 26;

// SQLite's extended codes keep the primary code in the low byte: 267 & 0xff is 11, a corrupt file.
// An error without a number gives 0, which meansDamagedFile does not match.
int primaryCode(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? (code & 0xff) : 0;
}

// Decides whether a file may be set aside. A busy database (5) or a full disk (13) gives false, so
// good history stays where it is.
bool meansDamagedFile(const QSqlError &error)
{
    const int code = primaryCode(error);
    return code == kSqliteCorrupt || code == kSqliteNotADb || code == kSqliteCantOpen || code == kSqlitePerm;
}

QVariant orNull(const std::optional<qint64> &value)
{
    // The null carries a type so that the column receives NULL; a plain 0 would read back as a
    // real time.
    return value ? QVariant(*value) : QVariant(QMetaType(QMetaType::LongLong));
}

std::optional<qint64> optionalAt(const QVariant &value)
{
    return value.isNull() ? std::nullopt : std::optional(value.toLongLong());
}

// A text column is never NULL: a value not known is empty.
QString textOf(const QString &text)
{
    // A null QString would be bound as NULL, which the NOT NULL text columns refuse.
    return text.isNull() ? QStringLiteral("") : text;
}

QStringList splitStations(const QString &text)
{
    // Splitting an empty text would give a list with one empty station instead of an empty list.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char(','));
}

// A ticket is identified by its order and firing time together, so one order can hold several
// tickets. Times that may not have happened are nullable, and late is too: NULL means not judged,
// as opposed to 0 for on time.
const char *const kSchemaV1[] = {
    "CREATE TABLE tickets ("
    " id INTEGER PRIMARY KEY,"
    " order_id TEXT NOT NULL,"
    " fired_at INTEGER NOT NULL,"
    " order_number INTEGER NOT NULL DEFAULT 0,"
    " service_mode TEXT NOT NULL DEFAULT '',"
    " channel TEXT NOT NULL DEFAULT '',"
    " stations TEXT NOT NULL DEFAULT '',"
    " target_minutes INTEGER NOT NULL DEFAULT 0,"
    " shown_at INTEGER NOT NULL,"
    " started_at INTEGER,"
    " ready_at INTEGER,"
    " bumped_at INTEGER, bumped_by_id TEXT, bumped_by TEXT,"
    " served_at INTEGER, served_by_id TEXT, served_by TEXT,"
    " left_at INTEGER,"
    " stopped_at INTEGER,"
    " cancelled_at INTEGER,"
    " undos INTEGER NOT NULL DEFAULT 0,"
    " recalls INTEGER NOT NULL DEFAULT 0,"
    " late INTEGER,"
    " UNIQUE (order_id, fired_at))",
    "CREATE INDEX tickets_fired ON tickets (fired_at)",
    "CREATE INDEX tickets_ready ON tickets (ready_at)",
    "CREATE TABLE events ("
    " id INTEGER PRIMARY KEY,"
    " ticket_id INTEGER NOT NULL REFERENCES tickets (id),"
    " kind TEXT NOT NULL,"
    " at INTEGER NOT NULL,"
    " line_id TEXT, product_id TEXT, product_name TEXT, quantity REAL, line_fired_at INTEGER,"
    " stations TEXT, detail TEXT, cook_id TEXT, cook_name TEXT)",
    "CREATE INDEX events_ticket ON events (ticket_id, id)",
};

// Each step takes the schema from the version before it to its own.
struct Migration {
    int version;
    QList<const char *> statements;
};

// Keep the steps in ascending order: migrate runs them as listed and stamps each one's version
// after its statements, and the last must reach kSchemaVersion.
QList<Migration> migrations()
{
    Migration v1{1, {}};
    for (const char *statement : kSchemaV1)
        v1.statements.append(statement);
    return {v1};
}

// readTickets reads these columns by position, with id at 0 and late at 22. A column added or
// moved here must be added or moved there too.
const QString kTicketColumns = QStringLiteral(
    "id, order_id, order_number, service_mode, channel, stations, target_minutes, fired_at, shown_at, started_at,"
    " ready_at, bumped_at, bumped_by_id, bumped_by, served_at, served_by_id, served_by, left_at, stopped_at,"
    " cancelled_at, undos, recalls, late");

} // namespace

// Holds the connection handle together with the queries prepared on it, so that closeConnection
// can release both before it removes the connection.
struct KdsHistoryDatabase::Statements {
    QSqlDatabase db;
    QHash<QString, QSqlQuery> prepared;

    // One prepared statement per text, kept for the connection's life.
    QSqlQuery &operator()(const QString &sql)
    {
        auto it = prepared.find(sql);
        if (it == prepared.end()) {
            it = prepared.insert(sql, QSqlQuery(db));
            it->setForwardOnly(true);
            it->prepare(sql);
        }
        // Finish with one returned statement before asking for another: adding a new text to the
        // hash can move its entries and leave the earlier reference dangling.
        return *it;
    }
};

// Each preference file gets its own history, named after it without the last suffix:
// prefs.kitchen.json gives prefs.kitchen.sqlite.
QString KdsHistoryDatabase::pathFor(const QString &preferenceFilePath)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/tarlon-kds/")
        + QFileInfo(preferenceFilePath).completeBaseName() + QStringLiteral(".sqlite");
}

KdsHistoryDatabase::KdsHistoryDatabase(QString path, Mode mode) : m_path(std::move(path)), m_mode(mode)
{
    // Qt registers connections by name for the whole process, and adding a name again replaces the
    // old connection. The counter lets several objects be open at once, even on the same path.
    static std::atomic<int> serial{0};
    m_connection = QStringLiteral("kds-history-%1").arg(++serial);
}

KdsHistoryDatabase::~KdsHistoryDatabase()
{
    closeConnection();
}

bool KdsHistoryDatabase::openConnection()
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(m_path);
    // A reader never waits long on the display's writes, nor they on it.
    db.setConnectOptions(m_mode == Mode::readOnly ? QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000")
                                                  : QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
    if (!db.open()) {
        m_error = db.lastError().text();
        // open reads this flag to choose between giving up and starting a new file.
        m_corrupt = meansDamagedFile(db.lastError());
        return false;
    }
    m_statements = std::make_unique<Statements>();
    m_statements->db = db;
    return true;
}

// Queries go first, then the handle, then the registered name, because Qt expects nothing to use a
// connection when it is removed. After a failed open there are no statements, yet the name is
// registered and still has to go. The cached ids are dropped because they belong to the file just
// closed.
void KdsHistoryDatabase::closeConnection()
{
    m_open = false;
    m_ids.clear();
    if (m_statements) {
        m_statements->prepared.clear();
        m_statements->db.close();
        m_statements.reset();
    }
    if (QSqlDatabase::contains(m_connection))
        QSqlDatabase::removeDatabase(m_connection);
}

// Returns false in every case, so callers can write "exec() || fail(q)" and pass the result
// straight on.
bool KdsHistoryDatabase::fail(const QSqlQuery &query)
{
    m_error = query.lastError().text();
    m_corrupt = meansDamagedFile(query.lastError());
    return false;
}

bool KdsHistoryDatabase::prepareFile()
{
    QSqlQuery q(m_statements->db);
    // WAL: readers (the report) never block the display; a crash never
    // leaves a torn file. NORMAL: no sync per commit, sync() bounds the loss.
    if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !q.next())
        return fail(q);
    if (!q.exec(QStringLiteral("PRAGMA synchronous=NORMAL")))
        return fail(q);
    // A damaged file can open without complaint, so its structure is checked before the schema is
    // touched. SQLite answers with a single "ok" or with descriptions of the damage.
    if (!q.exec(QStringLiteral("PRAGMA quick_check")) || !q.next())
        return fail(q);
    if (const QString verdict = q.value(0).toString(); verdict != QLatin1String("ok")) {
        m_error = QStringLiteral("check failed: ") + verdict;
        m_corrupt = true;
        return false;
    }
    // Ends the check's result set before migrate opens its transaction.
    q.finish();
    return migrate();
}

// SQLite stores this number in the file and a new file has 0, so -1 is free to mean that it could
// not be read.
int KdsHistoryDatabase::schemaVersion() const
{
    if (!m_statements)
        return -1;
    QSqlQuery q(m_statements->db);
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
        return -1;
    return q.value(0).toInt();
}

bool KdsHistoryDatabase::migrate()
{
    const int version = schemaVersion();
    if (version < 0) {
        // schemaVersion has already dropped its query and the error with it, so the question is
        // put once more to give fail something to report.
        QSqlQuery q(m_statements->db);
        (void)q.exec(QStringLiteral("PRAGMA user_version"));
        return fail(q);
    }
    // m_corrupt stays false here, so open reports the error and leaves the newer file in place.
    if (version > kSchemaVersion) {
        m_error = QStringLiteral("written by a newer version (schema %1, this one reads up to %2)")
                      .arg(version)
                      .arg(kSchemaVersion);
        return false;
    }
    if (version == kSchemaVersion)
        return true;
    QSqlDatabase &db = m_statements->db;
    // The tables and the version number change in one transaction, so a failed step leaves the
    // file at its old version and the next open can try again.
    if (!db.transaction()) {
        m_error = db.lastError().text();
        return false;
    }
    QSqlQuery q(db);
    for (const Migration &step : migrations()) {
        // A new file at version 0 runs all the steps; one already at version 1 would run only
        // those above 1.
        if (step.version <= version)
            continue;
        for (const char *statement : step.statements)
            if (!q.exec(QString::fromLatin1(statement))) {
                fail(q);
                db.rollback();
                return false;
            }
        if (!q.exec(QStringLiteral("PRAGMA user_version=%1").arg(step.version))) {
            fail(q);
            db.rollback();
            return false;
        }
    }
    if (!db.commit()) {
        m_error = db.lastError().text();
        db.rollback();
        return false;
    }
    return true;
}

// Both callers close the connection first, since the file is renamed here. On failure the old file
// stays and the callers must not open a new one over it.
bool KdsHistoryDatabase::moveAside(const QString &reason)
{
    m_warned = true;
    QString why;
    const QString aside = PreferenceStore::moveAside(m_path, reason, &why);
    if (aside.isEmpty()) {
        qCWarning(lcHistory).noquote() << "history database" << m_path << "unreadable (" + m_error
                                              + ") and could not be moved aside (" + why + "); nothing is recorded";
        return false;
    }
    // Its journal belongs to it: a new file must never replay it.
    for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")})
        if (QFile::exists(m_path + suffix))
            QFile::rename(m_path + suffix, aside + suffix);
    m_movedAside = aside;
    qCWarning(lcHistory).noquote() << "history database" << m_path << "unreadable (" + m_error + "); moved to"
                                   << aside << "and starting a new one";
    return true;
}

bool KdsHistoryDatabase::open()
{
    closeConnection();
    m_error.clear();
    m_corrupt = false;
    const QFileInfo file(m_path);
    if (m_mode == Mode::readOnly) {
        if (!file.exists()) {
            m_error = QStringLiteral("no history at ") + m_path;
            return false;
        }
        m_open = openConnection();
        // A reader cannot migrate, so an older schema is refused just like a newer one.
        if (m_open && schemaVersion() != kSchemaVersion) {
            m_error = QStringLiteral("%1 holds no history this version can read").arg(m_path);
            closeConnection();
        }
        return m_open;
    }
    if (!QDir().mkpath(file.absolutePath())) {
        m_error = QStringLiteral("cannot create folder ") + file.absolutePath();
        return false;
    }
    if (openConnection() && prepareFile()) {
        // Set only after the check and the migration, because the methods that test m_open count
        // on a complete schema.
        m_open = true;
        return true;
    }
    closeConnection();
    // Only damage earns a second attempt, and only one: if the new file fails as well, the
    // database stays closed.
    if (!m_corrupt || !moveAside(QStringLiteral("corrupt")))
        return false;
    m_corrupt = false;
    m_open = openConnection() && prepareFile();
    if (!m_open)
        closeConnection();
    return m_open;
}

// For damage met while already running. Unlike open, it does not try the old file again but moves
// it aside at once. The earlier history stays in the moved file and is not copied over.
bool KdsHistoryDatabase::restartAfterCorruption()
{
    closeConnection();
    if (!moveAside(QStringLiteral("corrupt")))
        return false;
    m_corrupt = false;
    m_open = openConnection() && prepareFile();
    if (!m_open)
        closeConnection();
    return m_open;
}

// Looks in the cache, then in the table, and inserts a row only when create is set. An empty
// result means a database error, or with create off perhaps just an unknown ticket.
std::optional<qint64> KdsHistoryDatabase::ticketId(const KdsHistoryEvent &event, bool create)
{
    const QPair<QString, qint64> key{event.orderId, event.firedAt};
    if (const auto it = m_ids.constFind(key); it != m_ids.constEnd())
        return *it;
    QSqlQuery &find = (*m_statements)(QStringLiteral("SELECT id FROM tickets WHERE order_id = ? AND fired_at = ?"));
    find.addBindValue(textOf(event.orderId));
    find.addBindValue(event.firedAt);
    if (!find.exec()) {
        fail(find);
        return std::nullopt;
    }
    if (find.next()) {
        const qint64 id = find.value(0).toLongLong();
        find.finish();
        m_ids.insert(key, id);
        return id;
    }
    find.finish();
    if (!create)
        return std::nullopt;
    QSqlQuery &insert = (*m_statements)(QStringLiteral(
        "INSERT INTO tickets (order_id, fired_at, order_number, service_mode, channel, stations, target_minutes,"
        " shown_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    insert.addBindValue(textOf(event.orderId));
    insert.addBindValue(event.firedAt);
    insert.addBindValue(event.orderNumber);
    insert.addBindValue(textOf(event.serviceMode));
    insert.addBindValue(textOf(event.channel));
    insert.addBindValue(textOf(event.stations.join(QLatin1Char(','))));
    insert.addBindValue(event.targetMinutes);
    // shown_at takes the time of the first event recorded for the ticket, whatever its kind, and
    // the updates in apply leave it alone.
    insert.addBindValue(event.at);
    if (!insert.exec()) {
        fail(insert);
        return std::nullopt;
    }
    const qint64 id = insert.lastInsertId().toLongLong();
    m_ids.insert(key, id);
    return id;
}

// Works from the stored row, not from the event, so it has to run after the update that changed
// ready_at or cancelled_at. A ticket that is not ready, or is cancelled, gets NULL and counts as
// neither late nor on time.
bool KdsHistoryDatabase::recomputeLate(qint64 id)
{
    QSqlQuery &read = (*m_statements)(
        QStringLiteral("SELECT fired_at, ready_at, target_minutes, cancelled_at FROM tickets WHERE id = ?"));
    read.addBindValue(id);
    if (!read.exec() || !read.next())
        return fail(read);
    const qint64 firedAt = read.value(0).toLongLong();
    const std::optional<qint64> readyAt = optionalAt(read.value(1));
    const int target = read.value(2).toInt();
    const bool cancelled = !read.value(3).isNull();
    read.finish();
    QVariant late(QMetaType(QMetaType::Int));
    if (readyAt && !cancelled)
        late = kdsIsLate(firedAt, *readyAt, target) ? 1 : 0;
    QSqlQuery &update = (*m_statements)(QStringLiteral("UPDATE tickets SET late = ? WHERE id = ?"));
    update.addBindValue(late);
    update.addBindValue(id);
    return update.exec() || fail(update);
}

// Seen and left only change the ticket's row. The other kinds are logged in events first and then,
// where they matter to the whole ticket, summed up in its row. It must run inside the transaction
// of write, so that log and summary cannot drift apart when the second step fails.
bool KdsHistoryDatabase::apply(const KdsHistoryEvent &e)
{
    const bool isSeen = e.kind == KdsHistoryEventKind::seen;
    const std::optional<qint64> found = ticketId(e, true);
    if (!found)
        return false;
    const qint64 id = *found;
    auto run = [this](QSqlQuery &q) { return q.exec() || fail(q); };

    if (isSeen) {
        // A ticket known from before (a restart, a return) may have grown stations.
        QSqlQuery &read = (*m_statements)(QStringLiteral("SELECT stations FROM tickets WHERE id = ?"));
        read.addBindValue(id);
        if (!read.exec() || !read.next())
            return fail(read);
        // Stations are merged, not replaced: "bar,grill" stored and "grill,oven" seen give
        // "bar,grill,oven". Sorting makes the text independent of the order of arrival.
        QStringList stations = splitStations(read.value(0).toString());
        read.finish();
        for (const QString &s : e.stations)
            if (!stations.contains(s))
                stations.append(s);
        std::sort(stations.begin(), stations.end());
        // Being seen again also clears left_at, since the ticket is back on the display.
        QSqlQuery &update =
            (*m_statements)(QStringLiteral("UPDATE tickets SET stations = ?, left_at = NULL WHERE id = ?"));
        update.addBindValue(textOf(stations.join(QLatin1Char(','))));
        update.addBindValue(id);
        return run(update);
    }
    if (e.kind == KdsHistoryEventKind::left) {
        QSqlQuery &update = (*m_statements)(QStringLiteral("UPDATE tickets SET left_at = ? WHERE id = ?"));
        update.addBindValue(e.at);
        update.addBindValue(id);
        return run(update);
    }

    QSqlQuery &insert = (*m_statements)(QStringLiteral(
        "INSERT INTO events (ticket_id, kind, at, line_id, product_id, product_name, quantity, line_fired_at,"
        " stations, detail, cook_id, cook_name) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // Events about the whole ticket leave the line columns NULL, and readLines relies on that to
    // skip them.
    const bool isLine = !e.lineId.isEmpty();
    const QVariant noText(QMetaType(QMetaType::QString));
    insert.addBindValue(id);
    insert.addBindValue(kdsHistoryEventName(e.kind));
    insert.addBindValue(e.at);
    insert.addBindValue(isLine ? QVariant(e.lineId) : noText);
    insert.addBindValue(isLine ? QVariant(e.productId) : noText);
    insert.addBindValue(isLine ? QVariant(e.productName) : noText);
    insert.addBindValue(isLine ? QVariant(e.quantity) : QVariant(QMetaType(QMetaType::Double)));
    insert.addBindValue(orNull(e.lineFiredAt));
    insert.addBindValue(isLine ? QVariant(e.stations.join(QLatin1Char(','))) : noText);
    insert.addBindValue(e.detail.isEmpty() ? noText : QVariant(e.detail));
    insert.addBindValue(e.cookId.isEmpty() ? noText : QVariant(e.cookId));
    insert.addBindValue(e.cookName.isEmpty() ? noText : QVariant(e.cookName));
    if (!run(insert))
        return false;

    // The values fill the placeholders in order and the ticket id is bound last, so each text
    // passed in must end with "WHERE id = ?". Pass late as true when ready_at or cancelled_at
    // changes.
    auto update = [&](const QString &sql, const QVariantList &values, bool late) {
        QSqlQuery &q = (*m_statements)(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        q.addBindValue(id);
        return run(q) && (!late || recomputeLate(id));
    };
    const QVariant cookId = e.cookId.isEmpty() ? noText : QVariant(e.cookId);
    const QVariant cookName = e.cookName.isEmpty() ? noText : QVariant(e.cookName);
    switch (e.kind) {
    case KdsHistoryEventKind::lineStarted:
    case KdsHistoryEventKind::bumpStart:
        // The first start counts: with one line started at 100 and another at 160, started_at
        // stays 100.
        return update(QStringLiteral("UPDATE tickets SET started_at = COALESCE(started_at, ?) WHERE id = ?"), {e.at},
                      false);
    case KdsHistoryEventKind::ready:
        // Here the newest time wins, because a ticket that went back and was finished again is
        // ready only at the later moment.
        return update(QStringLiteral("UPDATE tickets SET ready_at = ? WHERE id = ?"), {e.at}, true);
    case KdsHistoryEventKind::back:
        return update(QStringLiteral("UPDATE tickets SET ready_at = NULL WHERE id = ?"), {}, true);
    case KdsHistoryEventKind::bumpReady:
        // A ready time already recorded is kept; the bump supplies one only where it is missing.
        return update(QStringLiteral("UPDATE tickets SET bumped_at = ?, bumped_by_id = ?, bumped_by = ?,"
                                     " ready_at = COALESCE(ready_at, ?) WHERE id = ?"),
                      {e.at, cookId, cookName, e.at}, true);
    case KdsHistoryEventKind::served:
        // Served unfinished: it is done when it leaves the kitchen.
        return update(QStringLiteral("UPDATE tickets SET served_at = ?, served_by_id = ?, served_by = ?,"
                                     " ready_at = COALESCE(ready_at, ?) WHERE id = ?"),
                      {e.at, cookId, cookName, e.at}, true);
    case KdsHistoryEventKind::undo:
    case KdsHistoryEventKind::recall: {
        // The column name is one of two fixed words, so it can go into the text, where a
        // placeholder could not stand.
        const QString count = e.kind == KdsHistoryEventKind::undo ? QStringLiteral("undos") : QStringLiteral("recalls");
        // What the step taken back had recorded no longer holds.
        QString taken;
        if (e.detail == QLatin1String("served"))
            taken = QStringLiteral(", served_at = NULL, served_by_id = NULL, served_by = NULL");
        else if (e.detail == QLatin1String("ready"))
            taken = QStringLiteral(", bumped_at = NULL, bumped_by_id = NULL, bumped_by = NULL");
        // Undoing a serving gives "SET undos = undos + 1, served_at = NULL, ...". ready_at is not
        // touched here; only a back event clears it.
        return update(QStringLiteral("UPDATE tickets SET %1 = %1 + 1%2 WHERE id = ?").arg(count, taken), {}, false);
    }
    case KdsHistoryEventKind::stopped:
        return update(QStringLiteral("UPDATE tickets SET stopped_at = COALESCE(stopped_at, ?) WHERE id = ?"), {e.at},
                      false);
    case KdsHistoryEventKind::cancelled:
        // Repeated cancellations keep the first time, and the recomputation then takes the late
        // verdict away.
        return update(QStringLiteral("UPDATE tickets SET cancelled_at = COALESCE(cancelled_at, ?) WHERE id = ?"),
                      {e.at}, true);
    // Line events need no summary, as readLines rebuilds them from the log; seen and left have
    // already returned above.
    case KdsHistoryEventKind::lineReady:
    case KdsHistoryEventKind::lineBack:
    case KdsHistoryEventKind::seen:
    case KdsHistoryEventKind::left:
        break;
    }
    return true;
}

// The batch is stored whole or not at all, so after a failure the caller still holds events that
// can be written again. An empty batch succeeds without a transaction.
bool KdsHistoryDatabase::write(const QList<KdsHistoryEvent> &events)
{
    if (!m_open) {
        m_error = QStringLiteral("not open");
        return false;
    }
    if (events.isEmpty())
        return true;
    QSqlDatabase &db = m_statements->db;
    // Cleared so that afterwards the flag speaks of this batch and not of an earlier failure.
    m_corrupt = false;
    if (!db.transaction()) {
        m_error = db.lastError().text();
        m_corrupt = meansDamagedFile(db.lastError());
        return false;
    }
    for (const KdsHistoryEvent &event : events)
        if (!apply(event)) {
            db.rollback();
            // Ids handed out in the dropped transaction are gone with it.
            m_ids.clear();
            return false;
        }
    if (!db.commit()) {
        m_error = db.lastError().text();
        m_corrupt = meansDamagedFile(db.lastError());
        // A commit refused by a lock leaves the transaction open, and the next write could not
        // begin its own.
        db.rollback();
        m_ids.clear();
        return false;
    }
    return true;
}

// A passive checkpoint does not wait for readers or writers; it copies what it can into the main
// file and leaves the rest for later.
bool KdsHistoryDatabase::sync()
{
    if (!m_open)
        return false;
    QSqlQuery q(m_statements->db);
    // The log is synced before a checkpoint copies it.
    return q.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)")) || fail(q);
}

// Removes tickets fired earlier than the given time; one fired exactly then stays. A result of 0
// can mean nothing was old enough, a closed database or a failure.
int KdsHistoryDatabase::prune(qint64 before)
{
    if (!m_open)
        return 0;
    QSqlDatabase &db = m_statements->db;
    if (!db.transaction())
        return 0;
    QSqlQuery q(db);
    // Events go first because they are found through their tickets; with the tickets gone, the
    // inner query would match nothing and the events would be orphaned.
    q.prepare(QStringLiteral("DELETE FROM events WHERE ticket_id IN (SELECT id FROM tickets WHERE fired_at < ?)"));
    q.addBindValue(before);
    if (!q.exec()) {
        fail(q);
        db.rollback();
        return 0;
    }
    q.prepare(QStringLiteral("DELETE FROM tickets WHERE fired_at < ?"));
    q.addBindValue(before);
    if (!q.exec()) {
        fail(q);
        db.rollback();
        return 0;
    }
    const int removed = q.numRowsAffected();
    if (!db.commit()) {
        m_error = db.lastError().text();
        db.rollback();
        return 0;
    }
    // SQLite may give a deleted row's id to a new ticket, so a stale cache entry could send
    // updates to the wrong one.
    m_ids.clear();
    return removed;
}

// Expects rows selected with kTicketColumns. When ids is given, it grows in step with the result,
// so ids[i] belongs to the ticket at position i.
QList<KdsTicketHistory> KdsHistoryDatabase::readTickets(QSqlQuery &q, QList<qint64> *ids) const
{
    QList<KdsTicketHistory> out;
    while (q.next()) {
        if (ids)
            ids->append(q.value(0).toLongLong());
        KdsTicketHistory t;
        int c = 1;
        t.orderId = q.value(c++).toString();
        t.orderNumber = q.value(c++).toInt();
        t.serviceMode = q.value(c++).toString();
        t.channel = q.value(c++).toString();
        t.stations = splitStations(q.value(c++).toString());
        t.targetMinutes = q.value(c++).toInt();
        t.firedAt = q.value(c++).toLongLong();
        t.shownAt = q.value(c++).toLongLong();
        t.startedAt = optionalAt(q.value(c++));
        t.readyAt = optionalAt(q.value(c++));
        t.bumpedAt = optionalAt(q.value(c++));
        t.bumpedById = q.value(c++).toString();
        t.bumpedBy = q.value(c++).toString();
        t.servedAt = optionalAt(q.value(c++));
        t.servedById = q.value(c++).toString();
        t.servedBy = q.value(c++).toString();
        t.leftAt = optionalAt(q.value(c++));
        t.stoppedAt = optionalAt(q.value(c++));
        t.cancelledAt = optionalAt(q.value(c++));
        t.undos = q.value(c++).toInt();
        t.recalls = q.value(c++).toInt();
        const QVariant late = q.value(c++);
        if (!late.isNull())
            t.late = late.toInt() != 0;
        out.append(t);
    }
    return out;
}

// Covers firing times from "from" up to but not including "to", so adjoining periods do not count
// a ticket twice.
QList<KdsTicketHistory> KdsHistoryDatabase::tickets(qint64 from, qint64 to, bool withLines, QString *error) const
{
    if (!m_open) {
        if (error)
            *error = QStringLiteral("not open");
        return {};
    }
    QSqlQuery q(m_statements->db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT %1 FROM tickets WHERE fired_at >= ? AND fired_at < ? ORDER BY fired_at, id")
                  .arg(kTicketColumns));
    q.addBindValue(from);
    q.addBindValue(to);
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return {};
    }
    QList<qint64> ids;
    QList<KdsTicketHistory> out = readTickets(q, &ids);
    // next() returns false at the end and on an error alike, so the error is checked here and a
    // partial list is not passed off as complete.
    if (q.lastError().isValid()) {
        if (error)
            *error = q.lastError().text();
        return {};
    }
    if (withLines && !out.isEmpty() && !readLines(out, ids, from, to, error))
        return {};
    return out;
}

bool KdsHistoryDatabase::readLines(QList<KdsTicketHistory> &tickets, const QList<qint64> &ids, qint64 from,
                                   qint64 to, QString *error) const
{
    // Leads from a row id to the ticket's position in the list.
    QHash<qint64, qsizetype> index;
    index.reserve(ids.size());
    for (qsizetype i = 0; i < ids.size(); ++i)
        index.insert(ids[i], i);

    QSqlQuery q(m_statements->db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral(
        "SELECT e.ticket_id, e.kind, e.at, e.line_id, e.product_id, e.product_name, e.quantity, e.line_fired_at,"
        " e.stations, e.detail FROM events e JOIN tickets t ON t.id = e.ticket_id"
        " WHERE t.fired_at >= ? AND t.fired_at < ? AND e.line_id IS NOT NULL ORDER BY e.ticket_id, e.id"));
    q.addBindValue(from);
    q.addBindValue(to);
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    // SQLite numbers these rows from 1, so -1 makes the first row start a new ticket.
    qint64 current = -1;
    KdsTicketHistory *ticket = nullptr;
    QHash<QString, qsizetype> lines;
    while (q.next()) {
        const qint64 ticketId = q.value(0).toLongLong();
        if (ticketId != current) {
            current = ticketId;
            const auto it = index.constFind(ticketId);
            // Null for a ticket written between the two queries, whose rows are then skipped. The
            // pointer stays valid because the ticket list does not grow here.
            ticket = it == index.constEnd() ? nullptr : &tickets[*it];
            lines.clear();
        }
        if (!ticket)
            continue;
        const std::optional<KdsHistoryEventKind> kind = kdsHistoryEventFromName(q.value(1).toString());
        const qint64 at = q.value(2).toLongLong();
        const QString lineId = q.value(3).toString();
        auto found = lines.constFind(lineId);
        // The first event of a line supplies its product, quantity and stations; later ones only
        // move its times.
        if (found == lines.constEnd()) {
            KdsLineHistory line;
            line.lineId = lineId;
            line.productId = q.value(4).toString();
            line.productName = q.value(5).toString();
            line.quantity = q.value(6).toDouble();
            line.firedAt = optionalAt(q.value(7));
            line.stations = splitStations(q.value(8).toString());
            ticket->lines.append(line);
            found = lines.insert(lineId, ticket->lines.size() - 1);
        }
        // Lines are remembered by position, not by pointer, since append may move them in memory.
        KdsLineHistory &line = ticket->lines[*found];
        // Started at 100, ready at 200, back at 230 and ready at 260 gives startedAt 100, readyAt
        // 260 and one step back. A kind name that is not recognised matches none of the branches.
        if (kind == KdsHistoryEventKind::lineStarted) {
            if (!line.startedAt)
                line.startedAt = at;
        } else if (kind == KdsHistoryEventKind::lineReady) {
            line.readyAt = at;
        } else if (kind == KdsHistoryEventKind::lineBack) {
            line.readyAt.reset();
            // A rollback withdraws the ready time but is not counted as a step back.
            if (q.value(9).toString() != QLatin1String("rollback"))
                ++line.stepsBack;
        }
    }
    if (q.lastError().isValid()) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    return true;
}

// Also finds tickets fired before firedFrom that became ready since readySince; a NULL ready_at
// never matches. The rows come in no set order and without lines, and an error gives an empty
// list.
QList<KdsTicketHistory> KdsHistoryDatabase::recentTickets(qint64 firedFrom, qint64 readySince) const
{
    if (!m_open)
        return {};
    QSqlQuery q(m_statements->db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT %1 FROM tickets WHERE fired_at >= ? OR ready_at >= ?").arg(kTicketColumns));
    q.addBindValue(firedFrom);
    q.addBindValue(readySince);
    if (!q.exec())
        return {};
    return readTickets(q);
}

// Gives "ok" for a sound file, otherwise one line per problem, or the error text if the check
// could not run. It is slower than the quick_check at opening because it also compares indexes
// with their tables.
QString KdsHistoryDatabase::integrityCheck() const
{
    if (!m_statements)
        return QStringLiteral("not open");
    QSqlQuery q(m_statements->db);
    if (!q.exec(QStringLiteral("PRAGMA integrity_check")))
        return q.lastError().text();
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString();
    return rows.join(QLatin1Char('\n'));
}
