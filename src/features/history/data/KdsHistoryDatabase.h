#pragma once

#include "features/history/domain/KdsHistoryRecords.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <optional>

class QSqlQuery;

// The speed-of-service history in one SQLite file: one row per ticket this
// screen showed and one per event of it or its lines. Used from one thread
// only (the store's worker, or the report), over one connection of its own.
// The journal is a write-ahead log: a crash leaves the file whole, and a
// power cut loses only what was committed since the last sync.
class KdsHistoryDatabase {
public:
    enum class Mode { readWrite, readOnly };
    static constexpr int kSchemaVersion = 1;

    // "<data folder>/tarlon-kds/<preference file's base name>.sqlite": one
    // history per preference file, so two screens on one PC keep two.
    static QString pathFor(const QString &preferenceFilePath);

    KdsHistoryDatabase(QString path, Mode mode);
    ~KdsHistoryDatabase();
    KdsHistoryDatabase(const KdsHistoryDatabase &) = delete;
    KdsHistoryDatabase &operator=(const KdsHistoryDatabase &) = delete;

    // Opens the file, creating it and its schema as needed. Read-write: a
    // file that is not a database, fails its check or holds a schema it
    // cannot read is moved aside with one WARNING and a new one begun.
    // False when no history can be kept (the cause in error()).
    bool open();
    bool isOpen() const { return m_open; }
    QString path() const { return m_path; }
    QString error() const { return m_error; }
    // Where a damaged file went, when open() moved one aside.
    QString movedAsidePath() const { return m_movedAside; }
    // A damaged file was found and the log already says so.
    bool hasWarned() const { return m_warned; }
    int schemaVersion() const;

    // In one transaction; false (and nothing written) when the disk refused.
    bool write(const QList<KdsHistoryEvent> &events);
    // The last write failed because the file is damaged, not the disk.
    bool lastFailureWasCorruption() const { return m_corrupt; }
    // Moves a file found damaged while in use aside (one WARNING) and begins
    // a new one; false when that failed too.
    bool restartAfterCorruption();
    // Makes everything committed so far survive a power cut.
    bool sync();
    // Forgets tickets fired before `before`; how many.
    int prune(qint64 before);

    // Tickets fired in [from, to), oldest first; with their lines when asked.
    // A read that fails gives none, and the cause in `error` when given.
    QList<KdsTicketHistory> tickets(qint64 from, qint64 to, bool withLines, QString *error = nullptr) const;
    // Tickets fired since `firedFrom` or ready since `readySince`, without lines.
    QList<KdsTicketHistory> recentTickets(qint64 firedFrom, qint64 readySince) const;
    // "ok", or what the check found.
    QString integrityCheck() const;

private:
    struct Statements;
    bool openConnection();
    void closeConnection();
    bool prepareFile();
    bool migrate();
    bool moveAside(const QString &reason);
    std::optional<qint64> ticketId(const KdsHistoryEvent &event, bool create);
    bool apply(const KdsHistoryEvent &event);
    bool recomputeLate(qint64 id);
    bool fail(const QSqlQuery &query);
    QList<KdsTicketHistory> readTickets(QSqlQuery &query, QList<qint64> *ids = nullptr) const;
    bool readLines(QList<KdsTicketHistory> &tickets, const QList<qint64> &ids, qint64 from, qint64 to,
                   QString *error) const;

    QString m_path;
    Mode m_mode;
    QString m_connection;
    bool m_open = false;
    bool m_corrupt = false;
    bool m_warned = false;
    QString m_error;
    QString m_movedAside;
    std::unique_ptr<Statements> m_statements;
    QHash<QPair<QString, qint64>, qint64> m_ids;
};
