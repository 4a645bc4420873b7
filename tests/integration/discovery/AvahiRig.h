#pragma once

#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// Real DNS-SD responders for the discovery tests, each started here and
// stopped by its process id: private D-Bus buses (so a daemon the demo or
// another test started is never touched), avahi-daemons with their own
// configuration, and optionally a network namespace joined to the host by a
// veth pair.
class AvahiRig {
public:
    static constexpr const char *hostAddress = "10.200.0.201";
    static constexpr const char *namespaceAddress = "10.200.0.202";
    // Starts the error text of a daemon that met another responder on its interfaces.
    static constexpr const char *kConflict = "conflict:";

    AvahiRig();
    ~AvahiRig();

    // Why the rig cannot run here at all (not root, tools missing); empty if it can.
    static QString unavailableReason();

    // Creates the namespace and veth pair; on failure returns why and leaves nothing behind.
    QString createNamespace();
    bool hasNamespace() const { return !m_netns.isEmpty(); }
    QString namespaceName() const { return m_netns; }
    QString hostInterface() const { return m_hostIf; }
    QString namespaceInterface() const { return m_nsIf; }

    // A bus and an avahi-daemon on the host (allowInterfaces) or in the
    // namespace. Returns an error text, empty on success.
    QString startHostDaemons(const QStringList &allowInterfaces);
    QString startNamespaceDaemons();
    QString hostBusAddress() const { return m_hostBus; }
    // The environment of a process on that side: the side's own system bus.
    QProcessEnvironment environment(bool inNamespace) const;
    void stopHostAvahi();

    // "avahi-publish -s" on the host or in the namespace; waits until the
    // daemon has established the name.
    QString publish(bool inNamespace, const QString &name, int port, const QStringList &txt);
    void stopPublishers();

    // Any long-running helper, in the namespace when asked, on the bus of
    // that side. The process is stopped with the rig.
    QProcess *spawn(bool inNamespace, const QString &program, const QStringList &arguments);

    static QString run(const QString &program, const QStringList &arguments); // error text or empty

private:
    struct Daemon {
        QProcess *process = nullptr;
        QString log;
    };
    QString startBus(const QString &name, QString *address, QProcess **process);
    QString startAvahi(bool inNamespace, const QString &hostName, const QStringList &allow, QProcess **process);
    void stop(QProcess *&process);
    void removeNamespace();

    QTemporaryDir m_dir;
    QString m_netns;
    QString m_hostIf;
    QString m_nsIf;
    QString m_hostBus;
    QString m_nsBus;
    QProcess *m_hostBusProcess = nullptr;
    QProcess *m_nsBusProcess = nullptr;
    QProcess *m_hostAvahi = nullptr;
    QProcess *m_nsAvahi = nullptr;
    QList<QProcess *> m_publishers;
    QList<QProcess *> m_others;
};
