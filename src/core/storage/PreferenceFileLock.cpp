#include "core/storage/PreferenceFileLock.h"

#include <QDir>
#include <QFileInfo>

PreferenceFileLock::PreferenceFileLock(const QString &preferenceFile)
    : m_lock(preferenceFile + QStringLiteral(".lock"))
{
    // Held for the whole run, so never stale by age: only when the process
    // that wrote it is gone.
    m_lock.setStaleLockTime(0);
}

PreferenceFileLock::Outcome PreferenceFileLock::take()
{
    m_holder.clear();
    m_problem.clear();
    if (m_lock.isLocked())
        return Outcome::Taken;
    // On first start the folder does not exist yet.
    const QString folder = QFileInfo(m_lock.fileName()).absolutePath();
    if (!QDir().mkpath(folder)) {
        m_problem = QStringLiteral("cannot create folder %1").arg(folder);
        return Outcome::Unavailable;
    }
    if (m_lock.tryLock(0) || (m_lock.error() == QLockFile::LockFailedError && takeOverOrphan()))
        return Outcome::Taken;
    switch (m_lock.error()) {
    case QLockFile::NoError:
        return Outcome::Taken;
    case QLockFile::LockFailedError:
        m_holder = describeHolder();
        return Outcome::HeldElsewhere;
    case QLockFile::PermissionError:
        m_problem = QStringLiteral("cannot create %1: the folder is not writable").arg(m_lock.fileName());
        return Outcome::Unavailable;
    case QLockFile::UnknownError:
        break;
    }
    m_problem = QStringLiteral("cannot write %1 (is the disk full?)").arg(m_lock.fileName());
    return Outcome::Unavailable;
}

bool PreferenceFileLock::takeOverOrphan()
{
    // Qt already takes over a lock whose process is gone, or whose process id
    // now belongs to another program. Not one whose id was handed, after a
    // crash, to another display (on its own file): a living holder keeps a
    // system lock on the file, so removeStaleLockFile() only succeeds when
    // nobody does. Under the guard Qt's own takeover uses, so that two
    // starting copies never both remove and both take.
    QLockFile guard(m_lock.fileName() + QStringLiteral(".rmlock"));
    if (!guard.tryLock(0))
        return false;
    // An unreadable file is still being written by a copy taking it right
    // now, or was just let go.
    if (!m_lock.getLockInfo(nullptr, nullptr, nullptr))
        return m_lock.tryLock(0);
    return m_lock.removeStaleLockFile() && m_lock.tryLock(0);
}

QString PreferenceFileLock::describeHolder() const
{
    qint64 pid = 0;
    QString host;
    QString program;
    if (!m_lock.getLockInfo(&pid, &host, &program))
        return QStringLiteral("a process that is starting or stopping");
    QString holder = QStringLiteral("process %1").arg(pid);
    if (!program.isEmpty())
        holder += QStringLiteral(" (%1)").arg(program);
    if (!host.isEmpty())
        holder += QStringLiteral(" on %1").arg(host);
    return holder;
}
