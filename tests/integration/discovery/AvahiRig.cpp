/*
 * Sets up mDNS discovery on one machine: a private D-Bus and avahi-daemon on the host, and a
 * second pair whose avahi-daemon runs in a network namespace joined to the host by a veth link.
 * The setup, start and publish steps return an empty string on success and a readable reason on
 * failure. The namespace must exist before its daemons start, and a side's bus must be up before
 * anything is spawned or published there, because the bus address is passed on through the
 * environment. The rig owns the processes it keeps, and its destructor stops them before it
 * removes the namespace.
 */
#include "AvahiRig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include <signal.h>
#include <unistd.h>

namespace {

// Real time allowed for a bus, an avahi-daemon or a publisher to report that it is ready.
constexpr int kStartLimitMs = 10'000;

// Keeps the last 600 bytes, since a process that gives up tends to say why at the end.
QString tail(const QByteArray &text)
{
    return QString::fromLocal8Bit(text.right(600)).trimmed();
}

// Waits for a line in a process's output, reading as it comes.
bool waitForOutput(QProcess *process, const QByteArray &marker, QByteArray *seen, int timeoutMs)
{
    // Output is gathered in seen, so a marker split over two reads is still found. An exit ends
    // the wait early instead of using up the timeout, which is why the marker is checked once more
    // afterwards.
    return QTest::qWaitFor(
        [&] {
            *seen += process->readAllStandardOutput();
            *seen += process->readAllStandardError();
            return seen->contains(marker) || process->state() == QProcess::NotRunning;
        },
        timeoutMs)
        && seen->contains(marker);
}

} // namespace

AvahiRig::AvahiRig()
{
    // Linux limits interface names to 15 characters. Six digits at most keep these at 11: process
    // 1234567 gives kdsd234567h and kdsd234567n. The process id keeps test programs running side
    // by side apart.
    const QString suffix = QString::number(QCoreApplication::applicationPid() % 1'000'000);
    m_hostIf = QStringLiteral("kdsd%1h").arg(suffix);
    m_nsIf = QStringLiteral("kdsd%1n").arg(suffix);
}

AvahiRig::~AvahiRig()
{
    // Clients stop before the avahi-daemon they talk to, and the daemons before their buses. The
    // namespace goes last, once what ran inside it has ended. Members that were never started are
    // null and are skipped by stop.
    stopPublishers();
    for (QProcess *&p : m_others)
        stop(p);
    stop(m_nsAvahi);
    stop(m_hostAvahi);
    stop(m_nsBusProcess);
    stop(m_hostBusProcess);
    removeNamespace();
}

QString AvahiRig::unavailableReason()
{
    if (geteuid() != 0)
        return QStringLiteral("needs root to start its own D-Bus and avahi-daemon");
    // The first lookup searches PATH; the second covers the sbin directories, which PATH may leave
    // out.
    for (const char *tool : {"dbus-daemon", "avahi-daemon", "avahi-publish", "unshare", "ip"}) {
        const QString name = QString::fromLatin1(tool);
        if (QStandardPaths::findExecutable(name).isEmpty()
            && QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")}).isEmpty())
            return name + QStringLiteral(" is not installed");
    }
    return {};
}

// Blocks until the program ends. A program that can't start, runs over ten seconds, crashes or
// exits with a nonzero code gives the command line and the tail of its output; success gives an
// empty string.
QString AvahiRig::run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10'000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) + QStringLiteral(": ")
               + tail(process.readAllStandardError() + process.readAllStandardOutput());
    return {};
}

QString AvahiRig::createNamespace()
{
    // Cuts the leading "kdsd" and the final letter from the interface name: kdsd4321h has 9
    // characters, so mid(4, 4) gives 4321 and the namespace is kdsdisc4321.
    const QString ns = QStringLiteral("kdsdisc") + m_hostIf.mid(4, m_hostIf.size() - 5);
    // A /30 of the test range: more specific than any /24 another test may
    // have on its own veth, so our route wins for these two addresses.
    const QList<QStringList> steps = {
        {QStringLiteral("netns"), QStringLiteral("add"), ns},
        {QStringLiteral("link"), QStringLiteral("add"), m_hostIf, QStringLiteral("type"), QStringLiteral("veth"),
         QStringLiteral("peer"), QStringLiteral("name"), m_nsIf},
        {QStringLiteral("link"), QStringLiteral("set"), m_nsIf, QStringLiteral("netns"), ns},
        {QStringLiteral("addr"), QStringLiteral("add"), QString::fromLatin1(hostAddress) + QStringLiteral("/30"),
         QStringLiteral("dev"), m_hostIf},
        {QStringLiteral("link"), QStringLiteral("set"), m_hostIf, QStringLiteral("up")},
        {QStringLiteral("-n"), ns, QStringLiteral("addr"), QStringLiteral("add"),
         QString::fromLatin1(namespaceAddress) + QStringLiteral("/30"), QStringLiteral("dev"), m_nsIf},
        {QStringLiteral("-n"), ns, QStringLiteral("link"), QStringLiteral("set"), m_nsIf, QStringLiteral("up")},
        {QStringLiteral("-n"), ns, QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"),
         QStringLiteral("up")},
    };
    // Set before the first step, because removeNamespace does nothing while the name is empty and
    // a half-finished setup has to be undone too.
    m_netns = ns;
    // The order matters: the veth pair is made on the host, then one end is moved, and only then
    // does that end get its address, since an interface loses its addresses when it changes
    // namespace.
    for (const QStringList &step : steps) {
        const QString error = run(QStringLiteral("ip"), step);
        if (!error.isEmpty()) {
            removeNamespace();
            return error;
        }
    }
    return {};
}

// Errors are ignored because after a failed setup the link or the namespace may not exist.
// Clearing the name makes a second call, such as the destructor's, do nothing.
void AvahiRig::removeNamespace()
{
    if (m_netns.isEmpty())
        return;
    // Deleting one end removes the pair; the namespace takes its end along too.
    run(QStringLiteral("ip"), {QStringLiteral("link"), QStringLiteral("del"), m_hostIf});
    run(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("del"), m_netns});
    m_netns.clear();
}

QString AvahiRig::startBus(const QString &name, QString *address, QProcess **process)
{
    const QString socket = m_dir.filePath(name + QStringLiteral(".sock"));
    const QString config = m_dir.filePath(name + QStringLiteral(".conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write ") + config;
    // Only root uses this bus, so its policy may allow everything.
    file.write(QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="root"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
)")
                   .arg(socket)
                   .toUtf8());
    // Closing writes out the buffered text before the daemon reads it.
    file.close();
    // The process is handed to the caller before the wait, so a bus that fails to start still gets
    // stopped by the destructor.
    auto *p = new QProcess;
    p->start(QStringLiteral("dbus-daemon"),
             {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    *process = p;
    // With --print-address the daemon prints its address once it listens, so "unix:" in the output
    // means clients can connect.
    QByteArray seen;
    if (!waitForOutput(p, "unix:", &seen, kStartLimitMs))
        return QStringLiteral("dbus-daemon did not start: ") + tail(seen);
    *address = QStringLiteral("unix:path=") + socket;
    return {};
}

QProcessEnvironment AvahiRig::environment(bool inNamespace) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // D-Bus clients take the system bus from this variable, which steers them to the rig's bus
    // instead of the machine's. It is read at each process start, so a bus started later doesn't
    // reach processes already running.
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), inNamespace ? m_nsBus : m_hostBus);
    return env;
}

QString AvahiRig::startAvahi(bool inNamespace, const QString &hostName, const QStringList &allow, QProcess **process)
{
    const QString config = m_dir.filePath(hostName + QStringLiteral(".avahi.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write ") + config;
    // allow-interfaces confines the daemon to the given interfaces, and enable-dbus is what lets
    // avahi-publish reach it.
    file.write(QStringLiteral("[server]\nhost-name=%1\nuse-ipv4=yes\nuse-ipv6=no\nallow-interfaces=%2\n"
                              "enable-dbus=yes\nratelimit-interval-usec=1000000\nratelimit-burst=1000\n"
                              "[wide-area]\nenable-wide-area=no\n"
                              "[publish]\npublish-hinfo=no\npublish-workstation=no\npublish-aaaa-on-ipv4=no\n")
                   .arg(hostName, allow.join(QLatin1Char(',')))
                   .toUtf8());
    file.close();
    // The daemon's pid file and socket live in /run/avahi-daemon; a private
    // mount there lets ours run beside any other daemon on the machine.
    QDir().mkpath(QStringLiteral("/run/avahi-daemon"));
    // exec replaces the shell, so the SIGTERM sent by stop reaches avahi-daemon itself. The daemon
    // must stay root because the bus policy admits only root.
    const QString script = QStringLiteral("mount -t tmpfs kds-avahi /run/avahi-daemon && exec avahi-daemon -f '%1' "
                                          "--no-drop-root --no-chroot --no-rlimits")
                               .arg(config);
    // Private propagation keeps the tmpfs out of the machine's other mount namespaces, and the
    // mount goes away with the process.
    QStringList command = {QStringLiteral("unshare"), QStringLiteral("--mount"), QStringLiteral("--propagation"),
                           QStringLiteral("private"), QStringLiteral("sh"), QStringLiteral("-c"), script};
    if (inNamespace)
        command = QStringList{QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"), m_netns} + command;
    auto *p = new QProcess;
    p->setProcessEnvironment(environment(inNamespace));
    p->start(command.first(), command.mid(1));
    *process = p;
    QByteArray seen;
    // Two mDNS stacks that share an interface and its address claim the same
    // reverse-lookup records, and the later one renames itself forever.
    const bool settled = QTest::qWaitFor(
        [&] {
            seen += p->readAllStandardError() + p->readAllStandardOutput();
            return seen.contains("Server startup complete") || seen.contains("Host name conflict")
                   || p->state() == QProcess::NotRunning;
        },
        kStartLimitMs);
    // Checked before the startup text, since the output may hold both. The kConflict prefix sets
    // this case apart from other failures. The daemon may still be running here; it is left in its
    // member for the destructor to stop.
    if (seen.contains("Host name conflict"))
        return QStringLiteral("%1 another mDNS responder already serves %2")
            .arg(QString::fromLatin1(kConflict), allow.join(QLatin1Char(',')));
    // settled is also true when the process has exited, so the startup text is needed as well.
    if (!settled || !seen.contains("Server startup complete"))
        return QStringLiteral("avahi-daemon did not start: ") + tail(seen);
    return {};
}

// The avahi-daemon starts only if the bus did, because its environment carries the address that
// startBus fills in.
QString AvahiRig::startHostDaemons(const QStringList &allowInterfaces)
{
    QString error = startBus(QStringLiteral("host-bus"), &m_hostBus, &m_hostBusProcess);
    if (error.isEmpty())
        error = startAvahi(false, QStringLiteral("kds-test-host"), allowInterfaces, &m_hostAvahi);
    return error;
}

// Needs createNamespace first, for the interface and the namespace name. Only avahi-daemon enters
// the namespace; the bus runs outside it and stays reachable, because a Unix socket with a file
// path isn't tied to a network namespace.
QString AvahiRig::startNamespaceDaemons()
{
    QString error = startBus(QStringLiteral("ns-bus"), &m_nsBus, &m_nsBusProcess);
    if (error.isEmpty())
        error = startAvahi(true, QStringLiteral("kds-test-ns"), {m_nsIf}, &m_nsAvahi);
    return error;
}

// Leaves the host bus running, so its clients lose Avahi but keep their connection. The pointer
// becomes null, and the destructor then skips it.
void AvahiRig::stopHostAvahi()
{
    stop(m_hostAvahi);
}

// Returns without waiting, so a failed start shows only in the process's state. The rig keeps
// ownership: the caller may read from the process but must not delete it.
QProcess *AvahiRig::spawn(bool inNamespace, const QString &program, const QStringList &arguments)
{
    QStringList command = QStringList{program} + arguments;
    if (inNamespace)
        command = QStringList{QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"), m_netns} + command;
    auto *p = new QProcess;
    p->setProcessEnvironment(environment(inNamespace));
    p->start(command.first(), command.mid(1));
    m_others.append(p);
    return p;
}

// avahi-publish holds the service only while it runs, so the process is kept until stopPublishers.
// The TXT entries follow the port as separate arguments.
QString AvahiRig::publish(bool inNamespace, const QString &name, int port, const QStringList &txt)
{
    QStringList command = {QStringLiteral("avahi-publish"), QStringLiteral("-s"), name,
                           QStringLiteral("_tarlon-pos._tcp"), QString::number(port)};
    command += txt;
    if (inNamespace)
        command = QStringList{QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"), m_netns} + command;
    auto *p = new QProcess;
    p->setProcessEnvironment(environment(inNamespace));
    p->start(command.first(), command.mid(1));
    // Listed before the wait, so a publisher that never establishes its service is stopped with
    // the rest.
    m_publishers.append(p);
    QByteArray seen;
    if (!waitForOutput(p, "Established under name", &seen, kStartLimitMs))
        return QStringLiteral("avahi-publish did not establish the service: ") + tail(seen);
    return {};
}

// Withdraws the services while the daemons keep running. The list is emptied because stop leaves
// null pointers in it, and publishing can start again afterwards.
void AvahiRig::stopPublishers()
{
    for (QProcess *&p : m_publishers)
        stop(p);
    m_publishers.clear();
}

// Takes the pointer by reference to null the owner's copy, so stopping twice does no harm.
void AvahiRig::stop(QProcess *&process)
{
    if (!process)
        return;
    if (process->state() != QProcess::NotRunning) {
        const qint64 pid = process->processId();
        // kill with a pid of 0 would signal the whole process group, the test program included.
        if (pid > 0)
            ::kill(pid_t(pid), SIGTERM);
        // SIGTERM gives the process five seconds to leave in order, so a daemon can withdraw what
        // it announced; after that it is killed.
        if (!process->waitForFinished(5000)) {
            process->kill();
            process->waitForFinished(2000);
        }
    }
    delete process;
    process = nullptr;
}
