#include "core/storage/PreferenceStore.h"

#include "core/logging/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Runs on the writer thread: the old file stays intact until the new one is
// complete on disk, then a rename replaces it.
QString writeAtomically(const QString &path, const QByteArray &data)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return QStringLiteral("cannot create folder %1").arg(info.absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    if (file.write(data) != data.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return QStringLiteral("cannot write %1: %2").arg(path, error);
    }
    if (!file.commit())
        return QStringLiteral("cannot save %1: %2").arg(path, file.errorString());
    return {};
}

} // namespace

std::unique_ptr<PreferenceStore> PreferenceStore::open(const QString &filePath)
{
    std::unique_ptr<PreferenceStore> store(new PreferenceStore(filePath));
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

PreferenceStore::PreferenceStore(QString filePath) : m_filePath(std::move(filePath))
{
    m_writer.setMaxThreadCount(1);
}

PreferenceStore::~PreferenceStore()
{
    m_writer.waitForDone();
    // Changes whose write was still queued (the event loop has stopped) are
    // saved here, so quitting right after a change keeps it.
    if (m_version != m_written && !m_waiters.isEmpty())
        writeAtomically(m_filePath, QJsonDocument(m_values).toJson(QJsonDocument::Indented));
}

void PreferenceStore::load()
{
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
    if (m_written == m_version && !m_writing)
        return readyFuture();
    Completer<void> c;
    m_waiters.append({m_version, c});
    // After a failed write nothing is running: try again for this caller.
    if (!m_writing)
        startWrite();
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
    if (!m_writing)
        startWrite();
    return c.future();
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
    if (error.isEmpty())
        m_written = version;
    else
        qCWarning(lcStorage).noquote() << "preference write failed:" << error;
    // Several changes made while one write ran are saved together by the next.
    QList<Waiter> settled;
    QList<Waiter> still;
    for (Waiter &w : m_waiters)
        (w.version > version ? still : settled).append(w);
    m_waiters = still;
    if (m_version > version)
        startWrite();
    // A caller's next step may run inside complete() and write again: the
    // waiting list is already settled, so that write keeps its waiter.
    for (Waiter &w : settled) {
        if (error.isEmpty())
            w.completer.complete();
        else
            w.completer.fail(StorageFailure(QStringLiteral("Settings could not be saved: ") + error));
    }
}
