#pragma once

#include "E2eSession.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QPoint>
#include <QStringList>

#include <optional>

// The real display under Xvfb against the simulator, as the benchmarks of
// the whole path drive it: a 1920x1080 screen, a kitchen seeded with tickets,
// a signed-in cook with every station, and the display's "kds.timing" log
// (frames and what they show, on the machine's monotonic clock) instead of
// the view probe, which would walk every item four times a second.
class DisplayBench {
public:
    struct Frame {
        qint64 ns = 0;
        QStringList marks; // "orderId@version" of each ticket drawn in it
    };
    struct Http {
        int status = 0;
        QJsonValue json;
        qint64 roundTripNs = 0;
    };

    DisplayBench();

    // Xvfb and the simulator with `tickets` open tickets; false with the
    // reason in error().
    bool start(int tickets);
    QString error() const { return m_error; }
    E2eSession &session() { return m_session; }
    QString simulatorUrl() const { return m_session.simulatorUrl(); }

    // Starts the display with timing on; extra variables replace the defaults.
    bool startDisplay(const QProcessEnvironment &extra = {}, const QString &binary = {});
    void stopDisplay();
    qint64 displayPid() const { return m_session.kdsProcessId(); }
    // From the home screen to the orders board, tapped as a cook would.
    bool openBoard();
    // The first frame of the current run, or nothing after timeoutMs.
    std::optional<qint64> waitForFirstFrame(int timeoutMs = 30'000);
    // The first frame of this run that draws a board holding `count`
    // distinct tickets, drawn or scrolled out of sight.
    std::optional<qint64> waitForTicketsDrawn(int count, int timeoutMs = 60'000);
    // Frames of the current run that showed noted changes, oldest first.
    QList<Frame> frames();
    // When the display logged a step of its own ("live event", "feed asked",
    // "feed read", "feed applied"), oldest first.
    QList<qint64> steps(const QString &what);
    // Changes taken by cards scrolled out of sight: (when, "orderId@version").
    QList<QPair<qint64, QString>> undrawnMarks();
    // When a change that entered the feed at enteredNs, as this version of its
    // ticket, reached the screen: the first frame that drew the ticket at that
    // version or a later one, or, when sooner, the moment a card scrolled out
    // of sight took it (then *belowFold is set).
    static std::optional<qint64> shownAt(const QString &orderId, int version, qint64 enteredNs,
                                         const QList<Frame> &frames, const QList<QPair<qint64, QString>> &undrawn,
                                         bool *belowFold = nullptr);
    // Every change the simulator noted in its feed, oldest first.
    struct ChangeNote {
        QString type;
        QString orderId;
        int version = 0;
        qint64 ns = 0;
    };
    QList<ChangeNote> changeNotes();

    // One request to the simulator on a kept-alive connection, timed.
    Http request(const QByteArray &method, const QString &path, const QJsonObject &body = {},
                 const QByteArray &deviceId = "bench-other-screen");
    // The feed exactly as the display asks for it.
    Http feed() { return request("GET", QStringLiteral("/api/v1/kds/orders?groupId=hot,cold,grill,bar")); }
    // How many tickets the board should show now.
    int ticketsInFeed() { return int(feed().json.toObject().value(QStringLiteral("orders")).toArray().size()); }

    // A mixed ticket; `lines` lines when given, else one to six.
    static QJsonObject ticketSpec(int i, int lines = 0);
    // The display's start-up phases of the current run, in order: (name, when).
    QList<QPair<QString, qint64>> phases();
    static qint64 monotonicNs();
    // Resident memory of a process, MB; 0 when it is gone.
    static double residentMb(qint64 pid);
    // The value at share p (0..1) of the sorted values.
    static double percentile(QList<double> values, double p);
    // Waits on the event loop, so the session keeps reading output.
    static void pause(int ms);
    // "2 cores, load 3.10 2.85 2.40": what else the machine was doing.
    static QString machineLoad();

private:
    QStringList runLines();

    E2eSession m_session;
    QNetworkAccessManager m_net;
    std::optional<QPoint> m_ordersButton;
    qsizetype m_runStart = 0; // the session's output line where the current run began
    QString m_error;
};
