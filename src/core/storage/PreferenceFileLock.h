#pragma once

#include <QLockFile>
#include <QString>

// One display per preference file: two writers of one file would each save
// their own memory over the other's changes. A lock file beside it,
// "<file>.lock", names the process that holds it and goes when that process
// ends; one left behind by a process that died (killed, a crash, a power
// cut) is taken over.
class PreferenceFileLock {
public:
    enum class Outcome {
        Taken,
        // Another living process holds it: holder() says which.
        HeldElsewhere,
        // The lock file cannot be made at all (a read-only folder, a full
        // disk): problem() says why.
        Unavailable,
    };

    explicit PreferenceFileLock(const QString &preferenceFile);
    // Releases the lock when it holds it.
    ~PreferenceFileLock() = default;

    Outcome take();
    bool isTaken() const { return m_lock.isLocked(); }

    QString lockFilePath() const { return m_lock.fileName(); }
    // "process 4711 (kds) on kitchen-pc", as the lock file names it.
    QString holder() const { return m_holder; }
    QString problem() const { return m_problem; }

private:
    bool takeOverOrphan();
    QString describeHolder() const;

    QLockFile m_lock;
    QString m_holder;
    QString m_problem;
};
