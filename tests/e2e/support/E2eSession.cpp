/*
 * Runs the POS simulator and the kds binary as child processes beside a private Xvfb display, and
 * turns their output into state a test can wait on. readSimulator and readKds split that output
 * into time-stamped lines; readKds also parses the probe's lines into rectangles by view key. The
 * waits poll that state through QTest::qWaitFor, which keeps the event loop turning, and taps go
 * out through xdotool at the centre of a stored rectangle. The display has to be up before kds or
 * an input call, and the simulator before signedInCook or simulatorAdmin, which need its URL.
 * Launch and input failures leave their text in m_error.
 */
#include "E2eSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>
#include <QUuid>

#include <utility>

namespace {

// The folder that holds bin/ and receives screenshots/. Without KDS_BINARY_DIR in the environment,
// the tests must be started from that folder.
QString buildDir()
{
    return qEnvironmentVariable("KDS_BINARY_DIR", QDir::currentPath());
}

// Listening without a port number makes the system pick an unused one. The probe closes as it goes
// out of scope, which lets the simulator bind the same number afterwards.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

} // namespace

E2eSession::E2eSession()
{
    m_clock.start();
}

// The processes are stopped here rather than left to the members' destructors: their readyRead
// handlers append to line lists that are declared after them and so are destroyed before them. The
// clients go first and the X server last, so kds does not lose its display while shutting down.
E2eSession::~E2eSession()
{
    stop(m_kds);
    stop(m_sim);
    stop(m_xvfb);
}

// The tools are looked up on PATH, while the two binaries must exist under the build folder. A
// caller can check this before startDisplay and skip with the returned text.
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

// Asks politely first, then kills after 3 s, so an unresponsive process delays the end by a
// bounded time. A null pointer is fine, and the pointer is null afterwards, which is what readKds
// and readSimulator test before they read.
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

namespace {

QString xSocketPath(int display) { return QStringLiteral("/tmp/.X11-unix/X%1").arg(display); }
QString xLockPath(int display) { return QStringLiteral("/tmp/.X%1-lock").arg(display); }

} // namespace

bool E2eSession::startDisplay(QSize size)
{
    // The first number tried depends on the process id, so that parallel test programs seldom
    // compete: pid 1234 gives 1234 % 50 = 34 and starts at :124. The search goes upwards and gives
    // up after :239.
    for (int display = 90 + int(QCoreApplication::applicationPid() % 50); display < 240; ++display) {
        // A lock file without a socket counts as taken too, since a server may be just starting
        // there.
        if (QFile::exists(xSocketPath(display)) || QFile::exists(xLockPath(display)))
            continue;
        m_xvfb = std::make_unique<QProcess>();
        m_xvfb->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_xvfb->start(QStringLiteral("Xvfb"), {QStringLiteral(":%1").arg(display), QStringLiteral("-screen"),
                                               QStringLiteral("0"),
                                               QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height()),
                                               QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        // A program that cannot be launched at all will not launch on another number either, so
        // this ends the search instead of going on to the next display.
        if (!m_xvfb->waitForStarted(5000)) {
            m_error = QStringLiteral("Xvfb did not start");
            return false;
        }
        // Another session may have taken the same number a moment before us:
        // its socket appears too, so the server is ours only if its lock names us.
        const auto ours = [this, display] {
            QFile lock(xLockPath(display));
            return m_xvfb->state() == QProcess::Running && lock.open(QIODevice::ReadOnly)
                && lock.readAll().trimmed().toLongLong() == m_xvfb->processId();
        };
        // An exited Xvfb ends the wait as well, so losing a number to another session moves on at
        // once instead of costing the full 5 s.
        const auto settled = [this, display] {
            return m_xvfb->state() != QProcess::Running || QFile::exists(xSocketPath(display));
        };
        if (QTest::qWaitFor(settled, 5000) && ours()) {
            m_display = display;
            return true;
        }
        stop(m_xvfb);
    }
    m_error = QStringLiteral("no free X display");
    return false;
}

// Shared by kds and the helper tools that run() starts, so xdotool and import act on the same
// display kds draws on. The simulator does not get this environment; it takes the one in m_place.
QProcessEnvironment E2eSession::displayEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":%1").arg(m_display));
    // With a Wayland socket still named here, a client could open on the desktop of whoever runs
    // the tests.
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // The XDG folders point into the temporary directory, which keeps the user's own settings out
    // of the run. The paths in setPreferences, preferencesText and historyPath rely on these same
    // "config" and "data" names.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_QUICK_CONTROLS_STYLE"), QStringLiteral("Basic"));
    // Turns on the probe lines that readKds parses. Without them no view is ever known, and
    // waitForView and tap time out.
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("kds.e2e.probe.info=true"));
    return env;
}

// Port and arguments are kept in members so that restartSimulator can launch again at the same
// address with the same options.
bool E2eSession::startSimulator(const QStringList &extraArgs)
{
    m_simPort = freePort();
    m_simArgs = extraArgs;
    return launchSimulator();
}

// Starts the process from m_place, m_simPort and m_simArgs, then waits up to 10 s for its
// "Listening on" line. It may be called repeatedly: assigning m_sim discards the previous
// attempt's process.
bool E2eSession::launchSimulator()
{
    const bool tls = m_simArgs.contains(QStringLiteral("--tls-cert"));
    m_simUrl = QStringLiteral("%1://%2:%3")
                   .arg(tls ? QLatin1String("https") : QLatin1String("http"), m_place.host)
                   .arg(m_simPort);
    QStringList args{QStringLiteral("--port"), QString::number(m_simPort), QStringLiteral("--bind"), m_place.host,
                     QStringLiteral("--no-generator")};
    if (!m_place.advertise)
        args << QStringLiteral("--no-advertise");
    // Off loopback the simulator serves its admin requests only with a token.
    m_adminToken.clear();
    // The token is new at each launch and is also kept in m_adminToken, from which simulatorAdmin
    // builds its header. The file object closes at the end of this block, so the buffered token is
    // written out before the process starts.
    if (!QHostAddress(m_place.host).isLoopback()) {
        m_adminToken = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QFile tokenFile(m_dir.filePath(QStringLiteral("sim-admin-token")));
        if (!tokenFile.open(QIODevice::WriteOnly) || tokenFile.write(m_adminToken.toUtf8() + '\n') < 0) {
            m_error = QStringLiteral("cannot write the simulator's admin token");
            return false;
        }
        args << QStringLiteral("--admin-token-file") << tokenFile.fileName();
    }
    // The first element becomes the program and the rest its arguments. A wrapper {"a", "b"}
    // therefore runs a with b, the simulator's path and then the simulator's options.
    args = QStringList{buildDir() + QStringLiteral("/bin/kds-pos-sim")} + args + m_simArgs;
    if (!m_place.wrapper.isEmpty())
        args = m_place.wrapper + args;
    m_sim = std::make_unique<QProcess>();
    m_sim->setProcessChannelMode(QProcess::MergedChannels);
    m_sim->setProcessEnvironment(m_place.environment);
    QObject::connect(m_sim.get(), &QProcess::readyRead, [this] { readSimulator(); });
    // Only lines from here on count, otherwise the "Listening on" of an earlier launch would make
    // a restart look ready at once.
    const qsizetype from = m_simLines.size();
    m_sim->start(args.first(), args.mid(1));
    const auto listening = [&] {
        for (qsizetype i = from; i < m_simLines.size(); ++i)
            if (m_simLines.at(i).text.contains(QLatin1String("Listening on")))
                return true;
        return false;
    };
    (void)QTest::qWaitFor([&] {
        readSimulator();
        return listening() || m_sim->state() == QProcess::NotRunning;
    }, 10'000);
    if (!listening()) {
        QStringList output;
        for (qsizetype i = from; i < m_simLines.size(); ++i)
            output << m_simLines.at(i).text;
        m_error = QStringLiteral("simulator did not start: ") + output.join(QLatin1Char('\n'));
        return false;
    }
    return true;
}

// Splits the raw bytes at newlines and keeps an unfinished tail for the next call: "GET /a\nPO"
// yields the line "GET /a" and leaves "PO" in m_simPartial. Decoding whole lines only means a
// multi-byte UTF-8 character is not cut between two reads.
void E2eSession::readSimulator()
{
    if (!m_sim)
        return;
    m_simPartial += m_sim->readAll();
    qsizetype end;
    while ((end = m_simPartial.indexOf('\n')) >= 0) {
        m_simLines.append({elapsedMs(), QString::fromUtf8(m_simPartial.left(end)).trimmed()});
        m_simPartial.remove(0, end + 1);
    }
}

QString E2eSession::kdsOutput() const
{
    QStringList lines;
    for (const TimedLine &line : m_kdsLines)
        lines << line.text;
    return lines.join(QLatin1Char('\n'));
}

QList<E2eSession::TimedLine> E2eSession::kdsLines()
{
    readKds();
    return m_kdsLines;
}

QList<E2eSession::TimedLine> E2eSession::simulatorLines()
{
    readSimulator();
    return m_simLines;
}

// Output is drained first because the QProcess, and whatever it still buffers, is gone after the
// reset. There is no terminate step, so the simulator gets no chance to close its connections in
// an orderly way.
void E2eSession::killSimulator()
{
    if (!m_sim)
        return;
    readSimulator();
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

// The path is appended to the base URL as it stands, so it must begin with a slash. A GET ignores
// the body.
QJsonValue E2eSession::simulatorAdmin(const QString &method, const QString &path, const QJsonObject &body)
{
    QNetworkRequest request(QUrl(m_simUrl + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    if (!m_adminToken.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + m_adminToken.toUtf8());
    const QByteArray payload = QJsonDocument(body).toJson(QJsonDocument::Compact);
    QNetworkReply *reply = method == QLatin1String("GET")  ? m_net.get(request)
        : method == QLatin1String("POST")                  ? m_net.post(request, payload)
                                                           : m_net.sendCustomRequest(request, method.toLatin1(), payload);
    QJsonValue answer;
    // Waiting through qWaitFor lets the event loop deliver the reply. HTTP error statuses count as
    // errors here, so they give null just like a timeout.
    if (QTest::qWaitFor([reply] { return reply->isFinished(); }, 10'000)
        && reply->error() == QNetworkReply::NoError) {
        const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll());
        // A successful reply without valid JSON, such as an empty body, becomes an empty object,
        // so it can still be told from the null of a failure.
        answer = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    }
    reply->deleteLater();
    return answer;
}

// Call this after startSimulator, since the URL is copied into the values at this moment.
QJsonObject E2eSession::signedInCook(const QJsonArray &stations) const
{
    return {{"locale", "en"},
            {"tarlon_kds.base_url", simulatorUrl()},
            {"tarlon_kds.group_ids", stations},
            {"tarlon_kds.logged_in", true},
            {"tarlon_kds.user_id", "e-1"},
            {"tarlon_kds.user_name", "Aziz Karimov"},
            {"tarlon_kds.user_role", "kitchen"}};
}

// Replaces the whole file rather than merging, so pass the complete set of values.
void E2eSession::setPreferences(const QJsonObject &values)
{
    QDir().mkpath(m_dir.filePath(QStringLiteral("config/tarlon-kds")));
    QFile file(m_dir.filePath(QStringLiteral("config/tarlon-kds/preferences.json")));
    if (file.open(QIODevice::WriteOnly))
        file.write(QJsonDocument(values).toJson());
}

QJsonObject E2eSession::preferences() const
{
    return QJsonDocument::fromJson(preferencesText().toUtf8()).object();
}

QString E2eSession::historyPath() const
{
    return m_dir.filePath(QStringLiteral("data/tarlon-kds/preferences.sqlite"));
}

QString E2eSession::preferencesText() const
{
    QFile file(m_dir.filePath(QStringLiteral("config/tarlon-kds/preferences.json")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The line list survives from run to run and m_runStart marks where this one begins, whereas the
// views are emptied so that a wait cannot succeed on a rectangle from the previous run. The view
// histories are kept too.
bool E2eSession::startKds(const QProcessEnvironment &extra, const QString &binary)
{
    m_views.clear();
    m_placed.clear();
    m_runStart = m_kdsLines.size();
    QProcessEnvironment env = displayEnvironment();
    // Inserted after the defaults, so a variable named in both takes the caller's value.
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

namespace {

// Two overloads give the hash and the set the same way to reach a key, so the record lambda in
// readKds can compare either kind of container.
QString keyOf(QHash<QString, QRect>::const_iterator it) { return it.key(); }
QString keyOf(QSet<QString>::const_iterator it) { return *it; }

} // namespace

// Takes only complete lines and sorts them into three kinds: cut texts, view lists, and ordinary
// output, which alone goes into m_kdsLines. It runs from the readyRead handler and also from the
// waits, whichever comes first.
void E2eSession::readKds()
{
    static const QRegularExpression viewsLine(QStringLiteral("kds\\.e2e\\.probe: views (.*)$"));
    static const QRegularExpression cutLine(QStringLiteral("kds\\.e2e\\.probe: cut \\d+ ?(.*)$"));
    while (m_kds && m_kds->canReadLine()) {
        const QString line = QString::fromUtf8(m_kds->readLine()).trimmed();
        if (const auto cut = cutLine.match(line); cut.hasMatch()) {
            // Each report replaces the last one, and a "cut 0" with nothing after it empties the
            // list.
            m_cutTexts = cut.captured(1).split(QStringLiteral(" | "), Qt::SkipEmptyParts);
            continue;
        }
        const auto match = viewsLine.match(line);
        if (!match.hasMatch()) {
            m_kdsLines.append({elapsedMs(), line});
            continue;
        }
        // A view line is the full list, not a change to it, so both containers are rebuilt from
        // nothing and a key missing from the line is gone. The old contents are kept for the
        // comparison below.
        const QHash<QString, QRect> before = std::exchange(m_views, {});
        const QSet<QString> placedBefore = std::exchange(m_placed, {});
        m_sinceViewsChanged.start();
        for (const QString &entry : match.captured(1).split(QStringLiteral(" | "), Qt::SkipEmptyParts)) {
            const QStringList parts = entry.split(QLatin1Char(' '));
            // An entry is either a key with x, y, width and height or a key with "off". From "a 10
            // 20 30 40 | b off", a lands in m_views and m_placed, but b only in m_placed. Entries
            // are split at spaces, so a key must not contain one.
            if (parts.size() == 5)
                m_views.insert(parts[0], QRect(parts[1].toInt(), parts[2].toInt(), parts[3].toInt(), parts[4].toInt()));
            if (parts.size() == 5 || (parts.size() == 2 && parts[1] == QLatin1String("off")))
                m_placed.insert(parts[0]);
        }
        const qint64 now = elapsedMs();
        // Appends true for a key that is new and false for one that disappeared. A view that only
        // moved is in both sets and adds nothing. Both histories share one time stamp, so their
        // entries from the same line can be matched.
        const auto record = [now](auto &history, const auto &was, const auto &is) {
            for (auto it = is.cbegin(); it != is.cend(); ++it)
                if (!was.contains(keyOf(it)))
                    history[keyOf(it)].append({now, true});
            for (auto it = was.cbegin(); it != was.cend(); ++it)
                if (!is.contains(keyOf(it)))
                    history[keyOf(it)].append({now, false});
        };
        record(m_viewHistory, before, m_views);
        record(m_placedHistory, placedBefore, m_placed);
    }
}

int E2eSession::simulatorLineCount()
{
    readSimulator();
    return int(m_simLines.size());
}

// Take simulatorLineCount() before an action and pass it as `from`, so that an earlier identical
// request does not match. A negative index counts as 0.
bool E2eSession::waitForSimulatorLine(const QString &pattern, int from, int timeoutMs)
{
    const QRegularExpression re(pattern);
    return QTest::qWaitFor([&] {
        readSimulator();
        for (qsizetype i = std::max(0, from); i < m_simLines.size(); ++i)
            if (re.match(m_simLines.at(i).text).hasMatch())
                return true;
        return false;
    }, timeoutMs);
}

// The search starts at the beginning of the run at each poll, so a line printed before the call
// matches as well.
bool E2eSession::waitForLine(const QString &pattern, int timeoutMs)
{
    const QRegularExpression re(pattern);
    return QTest::qWaitFor([&] {
        readKds();
        for (qsizetype i = m_runStart; i < m_kdsLines.size(); ++i)
            if (re.match(m_kdsLines.at(i).text).hasMatch())
                return true;
        return false;
    }, timeoutMs);
}

// Answers from the last view list that was parsed and reads nothing new; the waits call readKds
// first for that reason.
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

// Also true at once for a key that was never shown, so wait for the view to appear first when its
// disappearance is the point.
bool E2eSession::waitForViewGone(const QString &key, int timeoutMs)
{
    return QTest::qWaitFor([&] {
        readKds();
        return !view(key).has_value();
    }, timeoutMs);
}

// Blocks until the tool exits, without running the event loop. Lines that kds prints meanwhile are
// read afterwards and carry that later time, which matters when timing a long holdKey.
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
    // The view is known to exist, as nothing was read since the wait succeeded. The probe's
    // rectangle is used as screen coordinates: one at 10,20 sized 30x40 is tapped at 24,39.
    return tapAt(view(key)->center());
}

bool E2eSession::longPress(const QString &key, const QString &until, int timeoutMs)
{
    if (!waitForView(key, 10'000)) {
        m_error = QStringLiteral("view %1 not on screen").arg(key);
        return false;
    }
    const QPoint point = view(key)->center();
    if (!run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(point.x()),
                                         QString::number(point.y()), QStringLiteral("mousedown"), QStringLiteral("1")}))
        return false;
    // The result is kept and not returned yet, because the button must be released in either case;
    // otherwise it would stay down for the next input.
    const bool shown = waitForView(until, timeoutMs);
    if (!run(QStringLiteral("xdotool"), {QStringLiteral("mouseup"), QStringLiteral("1")}))
        return false;
    if (!shown)
        m_error = QStringLiteral("%1 did not show while %2 was held").arg(until, key);
    return shown;
}

bool E2eSession::typeText(const QString &text)
{
    return run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), text});
}

bool E2eSession::key(const QString &keys)
{
    return run(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
}

// xdotool's sleep takes seconds, so 1500 ms is passed as "1.500". The time limit grows with the
// hold, here to 11500 ms, or a long hold would be cut off before the keyup.
bool E2eSession::holdKey(const QString &key, int ms)
{
    // One xdotool run: the hold is the input itself, not a wait for a result.
    return run(QStringLiteral("xdotool"), {QStringLiteral("keydown"), key, QStringLiteral("sleep"),
                                           QString::number(ms / 1000.0, 'f', 3), QStringLiteral("keyup"), key},
               ms + 10'000);
}

bool E2eSession::waitForStillScreen(int quietMs, int timeoutMs)
{
    // The probe writes a line whenever a view moves, appears or goes, so a
    // screen is still once no line came for a few of its samples.
    return QTest::qWaitFor([&] {
        readKds();
        // The timer first starts with the first view list, so a display that has not reported
        // anything yet does not pass as still. Reading before this check lets pending lines
        // restart the timer.
        return m_sinceViewsChanged.isValid() && m_sinceViewsChanged.elapsed() >= quietMs;
    }, timeoutMs);
}

// The wait's result is dropped on purpose: a screen that keeps changing is captured anyway once
// the time runs out. The picture shows the whole display, a repeated name overwrites the earlier
// file, and an empty string means the capture failed, with the reason in m_error.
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
