/*
 * Runs the display against the simulator and turns the timing lines it logs into figures. start()
 * comes first: it fills the board and records where the orders button is. After that,
 * startDisplay(), openBoard() and the waits or log readers follow in that order. The log readers
 * go through runLines(), which drops what was logged before the current run. Nothing is cached:
 * each reader parses the text again, so the polling loops see new lines as the event loop takes
 * them in. Most failures leave their reason in m_error.
 */
#include "DisplayBench.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

const QRegularExpression kFirstFrame(QStringLiteral("kds\\.timing: first frame (\\d+)"));
// The text after "shows" is a space-separated list of marks, each an order id and a version joined
// by "@".
const QRegularExpression kFrame(QStringLiteral("kds\\.timing: frame (\\d+) shows (.*)$"));

} // namespace

DisplayBench::DisplayBench() = default;

// A steady clock does not jump when the wall clock is set. On Linux it counts from one origin for
// all processes, so stamps taken in different processes can be subtracted.
qint64 DisplayBench::monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The same index gives the same ticket, so boards are comparable between runs. With lines at 0,
// index 7 gives 1 + 7 % 6 = 2 items (p-chuchvara once, p-mastava twice), TAKEAWAY, table 8, age 7
// minutes, and a note because 7 divides by 7.
QJsonObject DisplayBench::ticketSpec(int i, int lines)
{
    // A mixed board: one to six lines, counted and weighed dishes, some notes.
    static const QStringList dishes{"p-plov", "p-lagman", "p-manti", "p-shurpa", "p-caesar", "p-borscht",
                                    "p-chuchvara", "p-mastava", "p-achichuk", "p-fries"};
    static const QStringList types{"DINE_IN", "TAKEAWAY", "DELIVERY"};
    QJsonArray items;
    for (int k = 0; k < (lines > 0 ? lines : 1 + i % 6); ++k)
        items.append(QJsonObject{{"productId", dishes[(i + k) % dishes.size()]}, {"quantity", 1 + k % 3}});
    QJsonObject spec{{"orderType", types[i % 3]}, {"tableNumber", QString::number(1 + i % 20)},
                     {"ageMinutes", i % 30}, {"items", items}};
    if (i % 7 == 0)
        spec.insert("notes", "Kam tuzli");
    return spec;
}

bool DisplayBench::start(int tickets)
{
    const QString missing = E2eSession::missingTools();
    if (!missing.isEmpty()) {
        m_error = QStringLiteral("missing: ") + missing;
        return false;
    }
    if (!m_session.startDisplay({1920, 1080}) || !m_session.startSimulator()) {
        m_error = m_session.lastError();
        return false;
    }
    // Tickets the simulator already holds count towards the total, so only the shortfall is
    // posted; with enough open, the loop does nothing.
    const int open = int(request("GET", QStringLiteral("/sim/orders")).json.toArray().size());
    for (int i = open; i < tickets; ++i) {
        if (request("POST", QStringLiteral("/sim/orders"), ticketSpec(i)).status != 201) {
            m_error = QStringLiteral("the simulator did not take ticket %1").arg(i);
            return false;
        }
    }
    m_session.setPreferences(m_session.signedInCook());

    // Where ORDERS is on the home screen, read once with the view probe on.
    if (!m_session.startKds() || !m_session.waitForView(QStringLiteral("kds-home-orders-fab"), 60'000)
        || !m_session.waitForStillScreen(1'000, 20'000)) {
        m_error = QStringLiteral("the home screen did not show: ") + m_session.lastError();
        return false;
    }
    // view() is dereferenced unchecked, which relies on the wait for this same view having
    // succeeded just above.
    m_ordersButton = m_session.view(QStringLiteral("kds-home-orders-fab"))->center();
    // The measured runs start their own display through startDisplay(); this one only served to
    // find the button.
    m_session.stopKds();
    return true;
}

bool DisplayBench::startDisplay(const QProcessEnvironment &extra, const QString &binary)
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("kds.timing.info=true"));
    // Inserted last, so the caller's variables win. An extra QT_LOGGING_RULES replaces the rule
    // above and must itself keep kds.timing on, or the log readers find nothing.
    env.insert(extra);
    // Taken before the start so that no line of the new run is missed. Three lines joined by two
    // newlines give 2 + 1 = 3, the index of the next line; empty output gives 0.
    m_runStart = m_session.kdsOutput().count(QLatin1Char('\n')) + (m_session.kdsOutput().isEmpty() ? 0 : 1);
    if (!m_session.startKds(env, binary)) {
        m_error = m_session.lastError();
        return false;
    }
    return true;
}

void DisplayBench::stopDisplay()
{
    m_session.stopKds();
}

QStringList DisplayBench::runLines()
{
    // Output is read as it arrives while the event loop runs.
    return m_session.kdsOutput().split(QLatin1Char('\n')).mid(m_runStart);
}

// Returns the time the display logged, not the moment the line was noticed, so the polling
// interval adds no error. Empty on timeout.
std::optional<qint64> DisplayBench::waitForFirstFrame(int timeoutMs)
{
    std::optional<qint64> at;
    (void)QTest::qWaitFor([&] {
        for (const QString &line : runLines())
            if (const auto m = kFirstFrame.match(line); m.hasMatch()) {
                at = m.captured(1).toLongLong();
                return true;
            }
        return false;
    }, timeoutMs);
    return at;
}

QList<DisplayBench::Frame> DisplayBench::frames()
{
    QList<Frame> result;
    for (const QString &line : runLines())
        if (const auto m = kFrame.match(line); m.hasMatch())
            result.append({m.captured(1).toLongLong(), m.captured(2).split(QLatin1Char(' '), Qt::SkipEmptyParts)});
    return result;
}

// The trailing space in the prefix makes the name match whole: "first frame" on "kds.timing: first
// frame 1200" gives 1200. Text that is not a number there gives 0.
QList<qint64> DisplayBench::steps(const QString &what)
{
    const QString prefix = QStringLiteral("kds.timing: ") + what + QLatin1Char(' ');
    QList<qint64> result;
    for (const QString &line : runLines())
        if (const qsizetype at = line.indexOf(prefix); at >= 0)
            result.append(line.mid(at + prefix.size()).section(QLatin1Char(' '), 0, 0).toLongLong());
    return result;
}

// The name is the rest of the line and may hold spaces. Pairs are name first, the reverse of
// undrawnMarks().
QList<QPair<QString, qint64>> DisplayBench::phases()
{
    static const QRegularExpression phase(QStringLiteral("kds\\.timing: phase (\\d+) (.+)$"));
    QList<QPair<QString, qint64>> result;
    for (const QString &line : runLines())
        if (const auto m = phase.match(line); m.hasMatch())
            result.append({m.captured(2).trimmed(), m.captured(1).toLongLong()});
    return result;
}

QList<QPair<qint64, QString>> DisplayBench::undrawnMarks()
{
    static const QRegularExpression undrawn(QStringLiteral("kds\\.timing: undrawn (\\d+) (\\S+)"));
    QList<QPair<qint64, QString>> result;
    for (const QString &line : runLines())
        if (const auto m = undrawn.match(line); m.hasMatch())
            result.append({m.captured(1).toLongLong(), m.captured(2)});
    return result;
}

// Finds the earliest time at or after enteredNs when the order was on the board at this version or
// a later one, since an update may be overtaken by the next. For version 3, "o1@5" counts and
// "o1@2" does not. Both lists must be in time order, because the first match ends each search.
// belowFold is only ever set to true, so the caller initialises it.
std::optional<qint64> DisplayBench::shownAt(const QString &orderId, int version, qint64 enteredNs,
                                            const QList<Frame> &frames,
                                            const QList<QPair<qint64, QString>> &undrawn, bool *belowFold)
{
    const auto carries = [&](const QString &mark) {
        return mark.section(QLatin1Char('@'), 0, 0) == orderId && mark.section(QLatin1Char('@'), 1).toInt() >= version;
    };
    std::optional<qint64> shown;
    for (const Frame &frame : frames)
        if (frame.ns >= enteredNs && std::any_of(frame.marks.cbegin(), frame.marks.cend(), carries)) {
            shown = frame.ns;
            break;
        }
    for (const auto &[ns, mark] : undrawn)
        if (ns >= enteredNs && carries(mark)) {
            // On equal times the drawn frame wins, and the ticket is not reported as below the
            // fold.
            if (!shown || ns < *shown) {
                shown = ns;
                if (belowFold)
                    *belowFold = true;
            }
            break;
        }
    return shown;
}

QList<DisplayBench::ChangeNote> DisplayBench::changeNotes()
{
    QList<ChangeNote> notes;
    for (const QJsonValue &v : request("GET", QStringLiteral("/sim/changes")).json.toArray()) {
        const QJsonObject note = v.toObject();
        // The stamp travels as text: a JSON number read as a double is exact only up to 2^53,
        // about 104 days in nanoseconds.
        notes.append({note.value("type").toString(), note.value("orderId").toString(), note.value("version").toInt(),
                      note.value("monotonicNs").toString().toLongLong()});
    }
    return notes;
}

std::optional<qint64> DisplayBench::waitForTicketsDrawn(int count, int timeoutMs)
{
    std::optional<qint64> at;
    (void)QTest::qWaitFor([&] {
        // Drawn in a frame, or taken by a card out of sight, in time order.
        QList<QPair<qint64, QString>> placed = undrawnMarks();
        for (const Frame &frame : frames())
            for (const QString &mark : frame.marks)
                placed.append({frame.ns, mark});
        // The marks come from two separate lists, so they must be merged by time before counting,
        // or the moment the last ticket arrived would be wrong.
        std::stable_sort(placed.begin(), placed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        QSet<QString> seen;
        std::optional<qint64> allPlaced;
        for (const auto &[ns, mark] : std::as_const(placed)) {
            // Only the id counts, so a ticket seen at two versions is one ticket. With o1@1 at 10,
            // o1@2 at 20 and o2@1 at 30, a count of 2 is reached at 30.
            seen.insert(mark.section(QLatin1Char('@'), 0, 0));
            if (seen.size() >= count) {
                allPlaced = ns;
                break;
            }
        }
        // The first frame that draws the board with all of them.
        for (const Frame &frame : frames())
            if (allPlaced && frame.ns >= *allPlaced) {
                at = frame.ns;
                return true;
            }
        // Rewritten on each unsuccessful poll, so the text may remain after a later poll succeeds;
        // it means something only when the result is empty.
        m_error = QStringLiteral("%1 of %2 tickets on the board").arg(seen.size()).arg(count);
        return false;
    }, timeoutMs);
    return at;
}

// Needs the button position from start() and a display already running from startDisplay().
bool DisplayBench::openBoard()
{
    if (!m_ordersButton || !waitForFirstFrame()) {
        m_error = QStringLiteral("no home screen:\n") + runLines().mid(0, 40).join(QLatin1Char('\n'));
        return false;
    }
    // The window may still be growing to the screen after its first frame:
    // tap again until the board draws tickets.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!m_session.tapAt(*m_ordersButton))
            return false;
        // An undrawn mark is enough, as it also shows that the board has taken tickets. Each tap
        // gets 3 s before the next.
        if (QTest::qWaitFor([&] { return !frames().isEmpty() || !undrawnMarks().isEmpty(); }, 3'000))
            return true;
    }
    m_error = QStringLiteral("the board drew no ticket:\n") + runLines().mid(0, 40).join(QLatin1Char('\n'));
    return false;
}

// Blocks the caller but keeps the event loop running, so display output is still read meanwhile.
// Without an HTTP answer the status is 0, and a reply that is not JSON gives an empty object.
DisplayBench::Http DisplayBench::request(const QByteArray &method, const QString &path, const QJsonObject &body,
                                         const QByteArray &deviceId)
{
    QNetworkRequest request(QUrl(simulatorUrl() + path));
    request.setRawHeader("X-App-Type", "KDS");
    request.setRawHeader("X-Device-Id", deviceId);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    QByteArray data;
    if (!body.isEmpty()) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        data = QJsonDocument(body).toJson(QJsonDocument::Compact);
    }
    const qint64 sent = monotonicNs();
    QNetworkReply *reply = method == "GET" ? m_net.get(request) : m_net.sendCustomRequest(request, method, data);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that had already finished would not emit finished again, and the loop would never
    // quit.
    if (!reply->isFinished())
        loop.exec();
    Http result;
    // Taken before the body is parsed, so the round trip leaves out JSON decoding.
    result.roundTripNs = monotonicNs() - sent;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll());
    result.json = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    reply->deleteLater();
    return result;
}

// The kernel gives VmRSS in kB: 204800 becomes 200 MB. A pid of 0 or below, or a process that is
// gone, gives 0.
double DisplayBench::residentMb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (pid <= 0 || !status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

double DisplayBench::percentile(QList<double> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    // Nearest rank: for five values and p = 0.5, ceil(2.5) - 1 = 2 picks the third smallest. The
    // clamp keeps p = 0 from giving index -1.
    const qsizetype index = std::clamp(qsizetype(std::ceil(p * double(values.size()))) - 1, qsizetype(0),
                                       values.size() - 1);
    return values.at(index);
}

void DisplayBench::pause(int ms)
{
    // Unlike a plain sleep, this runs the event loop, so the display's output keeps arriving
    // during the pause.
    QTest::qWait(ms);
}

QString DisplayBench::machineLoad()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    // The first three fields are the load averages over 1, 5 and 15 minutes.
    const QString load = file.open(QIODevice::ReadOnly)
        ? QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2) : QStringLiteral("?");
    return QStringLiteral("%1 cores, load average %2").arg(QThread::idealThreadCount()).arg(load);
}
