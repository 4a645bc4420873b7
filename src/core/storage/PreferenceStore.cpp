#include "core/storage/PreferenceStore.h"

#include "core/logging/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <fcntl.h>
#include <unistd.h>

namespace {

// After a rename the new name is only durable once its folder is synced too;
// until then a power cut may bring back the old file (whole, never torn).
void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)::fsync(fd);
    ::close(fd);
}

// Runs on the writer thread: the old file stays intact until the new one is
// complete on disk (QSaveFile syncs it before the rename), then a rename
// replaces it.
QString writeAtomically(const QString &path, const QByteArray &data)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return QStringLiteral("cannot create folder %1").arg(info.absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    // The data only reaches the disk at flush. Qt 6.4's commit() goes on
    // after a failed flush and puts an empty file in place of the old one, so
    // a full disk is caught here, before any rename.
    if (file.write(data) != data.size() || !file.flush()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return QStringLiteral("cannot write %1: %2").arg(path, error);
    }
    if (!file.commit())
        return QStringLiteral("cannot save %1: %2").arg(path, file.errorString());
    syncFolder(info.absolutePath());
    return {};
}

} // namespace

std::unique_ptr<PreferenceStore> PreferenceStore::open(const QString &filePath, Scheduler &scheduler)
{
    std::unique_ptr<PreferenceStore> store(new PreferenceStore(filePath, scheduler));
    store->load();
    return store;
}

QString PreferenceStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/tarlon-kds/preferences.json");
}

QString PreferenceStore::moveAside(const QString &filePath, const QString &reason, QString *error)
{
    auto fail = [error](const QString &cause) {
        if (error)
            *error = cause;
        return QString();
    };
    const QFileInfo info(filePath);
    if (!info.exists())
        return fail(QStringLiteral("no such file"));
    // A folder or a device given by mistake is never renamed.
    if (!info.isFile())
        return fail(QStringLiteral("not a regular file"));
    const QString aside = filePath + QLatin1Char('.') + reason + QLatin1Char('-')
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    QFile file(filePath);
    if (!file.rename(aside))
        return fail(file.errorString());
    return aside;
}

PreferenceStore::PreferenceStore(QString filePath, Scheduler &scheduler)
    : m_filePath(std::move(filePath)), m_scheduler(scheduler)
{
    m_writer.setMaxThreadCount(1);
}

PreferenceStore::~PreferenceStore()
{
    m_retry.reset();
    m_writer.waitForDone();
    // Changes not yet saved (still queued when the event loop stopped, or
    // refused by the disk so far) get one last try, so quitting right after
    // a change keeps it.
    if (m_version != m_written)
        writeAtomically(m_filePath, QJsonDocument(m_values).toJson(QJsonDocument::Indented));
}

void PreferenceStore::load()
{
    removeStrayTemporaryFiles();
    QFile file(m_filePath);
    if (!file.exists())
        return;
    QString problem;
    if (!file.open(QIODevice::ReadOnly)) {
        problem = file.errorString();
    } else {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
        file.close();
        if (error.error != QJsonParseError::NoError)
            problem = error.errorString() + QStringLiteral(" at offset ") + QString::number(error.offset);
        else if (!doc.isObject())
            problem = QStringLiteral("top level is not an object");
        else
            m_values = doc.object();
    }
    if (problem.isEmpty())
        return;
    const QString aside = moveAside(m_filePath, QStringLiteral("corrupt"));
    if (!aside.isEmpty()) {
        m_movedAside = aside;
        qCWarning(lcStorage).noquote() << "preference file" << m_filePath << "unreadable (" + problem
                                       + "); moved to" << aside << "and starting empty";
    } else {
        qCWarning(lcStorage).noquote() << "preference file" << m_filePath << "unreadable (" + problem
                                       + ") and could not be moved aside; starting empty";
    }
}

void PreferenceStore::removeStrayTemporaryFiles()
{
    // A write cut off between naming its finished temporary file and the
    // rename leaves "<file>.XXXXXX" behind; over many power cuts they would
    // pile up. The file itself is intact either way.
    const QFileInfo info(m_filePath);
    const QRegularExpression stray(QStringLiteral("^%1\\.[A-Za-z0-9]{6}$").arg(QRegularExpression::escape(info.fileName())));
    QDir folder = info.absoluteDir();
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden))
        if (stray.match(name).hasMatch() && folder.remove(name))
            qCInfo(lcStorage).noquote() << "removed" << folder.filePath(name) << "left by an interrupted write";
}

std::optional<QString> PreferenceStore::getString(const QString &key) const
{
    const QJsonValue v = m_values.value(key);
    return v.isString() ? std::optional(v.toString()) : std::nullopt;
}

std::optional<bool> PreferenceStore::getBool(const QString &key) const
{
    const QJsonValue v = m_values.value(key);
    return v.isBool() ? std::optional(v.toBool()) : std::nullopt;
}

std::optional<int> PreferenceStore::getInt(const QString &key) const
{
    const QJsonValue v = m_values.value(key);
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    if (d != double(qint64(d)) || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(d);
}

std::optional<QStringList> PreferenceStore::getStringList(const QString &key) const
{
    const QJsonValue v = m_values.value(key);
    if (!v.isArray())
        return std::nullopt;
    QStringList out;
    for (const QJsonValue &item : v.toArray()) {
        if (!item.isString())
            return std::nullopt;
        out.append(item.toString());
    }
    return out;
}

QFuture<void> PreferenceStore::setString(const QString &key, const QString &value)
{
    return store(key, value);
}

QFuture<void> PreferenceStore::setBool(const QString &key, bool value)
{
    return store(key, value);
}

QFuture<void> PreferenceStore::setInt(const QString &key, int value)
{
    return store(key, value);
}

QFuture<void> PreferenceStore::setStringList(const QString &key, const QStringList &value)
{
    return store(key, QJsonArray::fromStringList(value));
}

QFuture<void> PreferenceStore::remove(const QString &key)
{
    m_values.remove(key);
    return persist();
}

QFuture<void> PreferenceStore::flush()
{
    if (m_written == m_version && !m_writing && !m_writeRequested)
        return readyFuture();
    Completer<void> c;
    m_waiters.append({m_version, c});
    // After a failed write nothing is running: try again for this caller.
    requestWrite();
    return c.future();
}

QFuture<void> PreferenceStore::store(const QString &key, const QJsonValue &value)
{
    m_values.insert(key, value);
    return persist();
}

QFuture<void> PreferenceStore::persist()
{
    ++m_version;
    Completer<void> c;
    m_waiters.append({m_version, c});
    requestWrite();
    return c.future();
}

void PreferenceStore::requestWrite()
{
    // A write in flight starts the next one itself when it ends.
    if (m_writing || m_writeRequested)
        return;
    m_writeRequested = true;
    QMetaObject::invokeMethod(this, [this] {
        m_writeRequested = false;
        if (!m_writing)
            startWrite();
    }, Qt::QueuedConnection);
}

void PreferenceStore::startWrite()
{
    m_writing = true;
    const quint64 version = m_version;
    const QByteArray data = QJsonDocument(m_values).toJson(QJsonDocument::Indented);
    QtConcurrent::run(&m_writer, writeAtomically, m_filePath, data)
        .then(this, [this, version](const QString &error) { finishWrite(version, error); });
}

void PreferenceStore::finishWrite(quint64 version, const QString &error)
{
    m_writing = false;
    if (error.isEmpty()) {
        m_written = version;
        if (m_failedWrites > 0)
            qCInfo(lcStorage).noquote() << "preferences saved again after" << m_failedWrites << "failed write(s)";
        m_failedWrites = 0;
        m_retry.reset();
    } else {
        // One warning for the whole outage; the retries that follow would
        // otherwise repeat it every few minutes for as long as it lasts.
        if (++m_failedWrites == 1)
            qCWarning(lcStorage).noquote() << "preferences could not be saved (" + error
                                                  + "); they stay in memory and saving is retried";
        else
            qCDebug(lcStorage).noquote() << "preference write failed again:" << error;
        scheduleRetry();
    }
    // Several changes made while one write ran are saved together by the next.
    if (m_version > version)
        requestWrite();
    // Taken out before any is told: a caller told here may change a value at
    // once, and its new waiter must not be lost.
    QList<Waiter> done;
    m_waiters.removeIf([&](const Waiter &w) {
        if (w.version > version)
            return false;
        done.append(w);
        return true;
    });
    for (Waiter &w : done) {
        if (error.isEmpty())
            w.completer.complete();
        else
            w.completer.fail(StorageFailure(QStringLiteral("Settings could not be saved: ") + error));
    }
}

void PreferenceStore::scheduleRetry()
{
    if (m_retry && m_retry->isActive())
        return;
    const int doublings = std::min(m_failedWrites - 1, 10);
    const auto pause = std::min(kLongestRetry, kFirstRetry * (1 << doublings));
    m_retry = m_scheduler.startOneShot(pause, [this] {
        if (m_version != m_written)
            requestWrite();
    });
}
