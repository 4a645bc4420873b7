#include "E2eSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>

namespace {

QString buildDir()
{
    return qEnvironmentVariable("KDS_BINARY_DIR", QDir::currentPath());
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

} // namespace

E2eSession::E2eSession() = default;

E2eSession::~E2eSession()
{
    stop(m_kds);
    stop(m_sim);
    stop(m_xvfb);
}

QString E2eSession::missingTools()
{
    QStringList missing;
    for (const char *tool : {"Xvfb", "xdotool", "import"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            missing << QLatin1String(tool);
    for (const char *binary : {"/bin/kds", "/bin/kds-pos-sim"})
        if (!QFile::exists(buildDir() + QLatin1String(binary)))
            missing << buildDir() + QLatin1String(binary);
    return missing.join(QStringLiteral(", "));
}

void E2eSession::stop(std::unique_ptr<QProcess> &process)
{
    if (!process)
        return;
    if (process->state() != QProcess::NotRunning) {
        process->terminate();
        if (!process->waitForFinished(3000)) {
            process->kill();
            process->waitForFinished(3000);
        }
    }
    process.reset();
}

bool E2eSession::startDisplay(QSize size)
{
    for (int display = 90 + int(QCoreApplication::applicationPid() % 50); display < 240; ++display) {
        if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display))
            || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(display)))
            continue;
        m_xvfb = std::make_unique<QProcess>();
        m_xvfb->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_xvfb->start(QStringLiteral("Xvfb"), {QStringLiteral(":%1").arg(display), QStringLiteral("-screen"),
                                               QStringLiteral("0"),
                                               QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height()),
                                               QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!m_xvfb->waitForStarted(5000)) {
            m_error = QStringLiteral("Xvfb did not start");
            return false;
        }
        if (QTest::qWaitFor([display] { return QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display)); }, 5000)) {
            m_display = display;
            return true;
        }
        stop(m_xvfb);
    }
    m_error = QStringLiteral("no free X display");
    return false;
}

QProcessEnvironment E2eSession::displayEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":%1").arg(m_display));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_QUICK_CONTROLS_STYLE"), QStringLiteral("Basic"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("kds.e2e.probe.info=true"));
    return env;
}

bool E2eSession::startSimulator(const QStringList &extraArgs)
{
    m_simPort = freePort();
    m_simArgs = extraArgs;
    m_simUrl = QStringLiteral("http://127.0.0.1:%1").arg(m_simPort);
    return launchSimulator();
}

bool E2eSession::launchSimulator()
{
    m_sim = std::make_unique<QProcess>();
    m_sim->setProcessChannelMode(QProcess::MergedChannels);
    m_sim->start(buildDir() + QStringLiteral("/bin/kds-pos-sim"),
                 QStringList{QStringLiteral("--port"), QString::number(m_simPort), QStringLiteral("--no-advertise"),
                             QStringLiteral("--no-generator")}
                     + m_simArgs);
    QByteArray output;
    const bool listening = QTest::qWaitFor(
        [&] {
            output += m_sim->readAll();
            return output.contains("Listening on") || m_sim->state() == QProcess::NotRunning;
        },
        10'000);
    if (!listening || !output.contains("Listening on")) {
        m_error = QStringLiteral("simulator did not start: ") + QString::fromUtf8(output);
        return false;
    }
    return true;
}

void E2eSession::killSimulator()
{
    if (!m_sim)
        return;
    m_sim->kill();
    m_sim->waitForFinished(3000);
    m_sim.reset();
}

bool E2eSession::restartSimulator()
{
    killSimulator();
    // The port may still be held by the dead process's closing sockets for
    // a moment.
    return QTest::qWaitFor([this] { return launchSimulator(); }, 10'000);
}

QJsonValue E2eSession::simulatorAdmin(const QString &method, const QString &path, const QJsonObject &body)
{
    QNetworkRequest request(QUrl(m_simUrl + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply *reply = method == QLatin1String("GET")
        ? m_net.get(request)
        : m_net.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    QJsonValue answer;
    if (QTest::qWaitFor([reply] { return reply->isFinished(); }, 10'000)
        && reply->error() == QNetworkReply::NoError) {
        const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll());
        answer = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    }
    reply->deleteLater();
    return answer;
}

void E2eSession::setPreferences(const QJsonObject &values)
{
    QDir().mkpath(m_dir.filePath(QStringLiteral("config/tarlon-kds")));
    QFile file(m_dir.filePath(QStringLiteral("config/tarlon-kds/preferences.json")));
    if (file.open(QIODevice::WriteOnly))
        file.write(QJsonDocument(values).toJson());
}

bool E2eSession::startKds(const QProcessEnvironment &extra, const QString &binary)
{
    QProcessEnvironment env = displayEnvironment();
    env.insert(extra);
    m_kds = std::make_unique<QProcess>();
    m_kds->setProcessEnvironment(env);
    m_kds->setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(m_kds.get(), &QProcess::readyRead, [this] { readKds(); });
    m_kds->start(binary.isEmpty() ? buildDir() + QStringLiteral("/bin/kds") : binary, {});
    if (!m_kds->waitForStarted(5000)) {
        m_error = QStringLiteral("kds did not start");
        return false;
    }
    return true;
}

void E2eSession::stopKds()
{
    stop(m_kds);
}

qint64 E2eSession::kdsProcessId() const
{
    return m_kds && m_kds->state() == QProcess::Running ? m_kds->processId() : 0;
}

void E2eSession::readKds()
{
    static const QRegularExpression viewsLine(QStringLiteral("kds\\.e2e\\.probe: views (.*)$"));
    while (m_kds && m_kds->canReadLine()) {
        const QString line = QString::fromUtf8(m_kds->readLine()).trimmed();
        const auto match = viewsLine.match(line);
        if (!match.hasMatch()) {
            m_kdsOutput << line;
            continue;
        }
        m_views.clear();
        m_sinceViewsChanged.start();
        for (const QString &entry : match.captured(1).split(QStringLiteral(" | "), Qt::SkipEmptyParts)) {
            const QStringList parts = entry.split(QLatin1Char(' '));
            if (parts.size() == 5)
                m_views.insert(parts[0], QRect(parts[1].toInt(), parts[2].toInt(), parts[3].toInt(), parts[4].toInt()));
        }
    }
}

bool E2eSession::waitForLine(const QString &pattern, int timeoutMs)
{
    const QRegularExpression re(pattern);
    return QTest::qWaitFor([&] {
        readKds();
        for (const QString &line : std::as_const(m_kdsOutput))
            if (re.match(line).hasMatch())
                return true;
        return false;
    }, timeoutMs);
}

std::optional<QRect> E2eSession::view(const QString &key) const
{
    const auto it = m_views.constFind(key);
    if (it == m_views.constEnd())
        return std::nullopt;
    return *it;
}

bool E2eSession::waitForView(const QString &key, int timeoutMs)
{
    return QTest::qWaitFor([&] {
        readKds();
        return view(key).has_value();
    }, timeoutMs);
}

bool E2eSession::waitForViewGone(const QString &key, int timeoutMs)
{
    return QTest::qWaitFor([&] {
        readKds();
        return !view(key).has_value();
    }, timeoutMs);
}

bool E2eSession::run(const QString &program, const QStringList &args, int timeoutMs)
{
    QProcess process;
    process.setProcessEnvironment(displayEnvironment());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForFinished(timeoutMs) || process.exitCode() != 0) {
        m_error = program + QLatin1Char(' ') + args.join(QLatin1Char(' ')) + QStringLiteral(": ")
                  + QString::fromUtf8(process.readAll());
        return false;
    }
    return true;
}

bool E2eSession::tapAt(QPoint point)
{
    // No --sync: it waits for a pointer motion, which never comes when the
    // pointer already rests there (the same key tapped twice).
    return run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(point.x()),
                                           QString::number(point.y()), QStringLiteral("click"), QStringLiteral("1")});
}

bool E2eSession::tap(const QString &key)
{
    if (!waitForView(key, 10'000)) {
        m_error = QStringLiteral("view %1 not on screen").arg(key);
        return false;
    }
    return tapAt(view(key)->center());
}

bool E2eSession::typeText(const QString &text)
{
    return run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), text});
}

bool E2eSession::key(const QString &keys)
{
    return run(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
}

bool E2eSession::waitForStillScreen(int quietMs, int timeoutMs)
{
    // The probe writes a line whenever a view moves, appears or goes, so a
    // screen is still once no line came for a few of its samples.
    return QTest::qWaitFor([&] {
        readKds();
        return m_sinceViewsChanged.isValid() && m_sinceViewsChanged.elapsed() >= quietMs;
    }, timeoutMs);
}

QString E2eSession::screenshot(const QString &name)
{
    (void)waitForStillScreen();
    const QString folder = buildDir() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    if (!run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path}))
        return {};
    return path;
}
