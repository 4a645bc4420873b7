#pragma once

#include "core/async/Futures.h"
#include "core/async/Scheduler.h"

#include <QFuture>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QThreadPool>

#include <chrono>
#include <memory>
#include <optional>

class StorageFailure : public KdsException {
public:
    using KdsException::KdsException;
    KDS_EXCEPTION(StorageFailure)
};

// The key-value preference store: one JSON object in one file. Reads come from
// memory; each write changes memory at once and is persisted on a background
// thread. The returned future completes when the change is on disk, or fails
// with StorageFailure when it cannot be written.
//
// Changes made in one turn of the event loop reach the disk in one write, so
// a sign-in or a server change is never half stored. When the disk refuses
// (full, read-only), the values stay in memory, one warning is logged for the
// whole outage, and saving is retried with a growing pause until it works.
class PreferenceStore : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kFirstRetry{5'000};
    static constexpr std::chrono::milliseconds kLongestRetry{300'000};

    // Loads the file at once. A file that cannot be read or parsed is moved
    // aside (renamed with a timestamp), logged, and the store starts empty.
    static std::unique_ptr<PreferenceStore> open(const QString &filePath,
                                                 Scheduler &scheduler = SystemScheduler::instance());
    // "<per-user config folder>/tarlon-kds/preferences.json"; follows XDG_CONFIG_HOME.
    static QString defaultFilePath();
    // Renames the file to "<file>.<reason>-<timestamp>" beside it, kept for
    // inspection; only a regular file is moved. The new path, or empty with
    // the cause in `error`.
    static QString moveAside(const QString &filePath, const QString &reason, QString *error = nullptr);

    ~PreferenceStore() override;

    QString filePath() const { return m_filePath; }
    // Where a corrupt file was moved at open, if it was.
    QString movedAsidePath() const { return m_movedAside; }

    bool containsKey(const QString &key) const { return m_values.contains(key); }
    QStringList keys() const { return m_values.keys(); }
    // Every value held, as the file stores them.
    QJsonObject contents() const { return m_values; }
    // Writes that failed since the last one that succeeded.
    int failedWrites() const { return m_failedWrites; }
    // A value stored with another type reads as absent.
    std::optional<QString> getString(const QString &key) const;
    std::optional<bool> getBool(const QString &key) const;
    std::optional<int> getInt(const QString &key) const;
    std::optional<QStringList> getStringList(const QString &key) const;

    QFuture<void> setString(const QString &key, const QString &value);
    QFuture<void> setBool(const QString &key, bool value);
    QFuture<void> setInt(const QString &key, int value);
    QFuture<void> setStringList(const QString &key, const QStringList &value);
    QFuture<void> remove(const QString &key);
    // Completes when everything written so far is on disk.
    QFuture<void> flush();

private:
    PreferenceStore(QString filePath, Scheduler &scheduler);
    void load();
    void removeStrayTemporaryFiles();
    QFuture<void> store(const QString &key, const QJsonValue &value);
    QFuture<void> persist();
    // Starts a write once the current turn of the event loop is over.
    void requestWrite();
    void startWrite();
    void finishWrite(quint64 version, const QString &error);
    void scheduleRetry();

    struct Waiter {
        quint64 version;
        Completer<void> completer;
    };

    QString m_filePath;
    Scheduler &m_scheduler;
    QString m_movedAside;
    QJsonObject m_values;
    quint64 m_version = 0;
    quint64 m_written = 0;
    bool m_writing = false;
    bool m_writeRequested = false;
    int m_failedWrites = 0;
    std::unique_ptr<TimerHandle> m_retry;
    QList<Waiter> m_waiters;
    QThreadPool m_writer;
};
