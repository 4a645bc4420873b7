#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPair>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRect>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// One end-to-end run: an Xvfb display of its own, the POS simulator and the
// kds binary as processes (each with its own configuration folder), driven
// with xdotool as a person would, screenshots under <build>/screenshots/.
// Every process it starts is stopped by its id when the session ends.
class E2eSession {
public:
    E2eSession();
    ~E2eSession();

    // Empty when everything needed is installed; else what is missing.
    static QString missingTools();

    bool startDisplay(QSize size = {1440, 900});
    // Where and how the simulator runs: a command that wraps it (a network
    // namespace), the address it listens on, its environment, and whether it
    // advertises itself by DNS-SD. Applies from the next (re)start.
    struct SimulatorPlace {
        QStringList wrapper;
        QString host = QStringLiteral("127.0.0.1");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        bool advertise = false;
    };
    void setSimulatorPlace(const SimulatorPlace &place) { m_place = place; }
    // The simulator on a free port of 127.0.0.1, without DNS-SD and without
    // generated orders unless asked; over https with "--tls-cert".
    bool startSimulator(const QStringList &extraArgs = {});
    QString simulatorUrl() const { return m_simUrl; }
    // Kills the simulator process outright, as a crash or a pulled cable would.
    void killSimulator();
    // A fresh simulator on the same address (its orders start over).
    bool restartSimulator();
    // One request to the simulator (GET, or POST or another method with a
    // JSON body): its admin paths, or its kitchen API as another screen;
    // the decoded answer, or null when it failed or took over 10 s.
    QJsonValue simulatorAdmin(const QString &method, const QString &path, const QJsonObject &body = {});
    // Preferences written before the display starts (the empty store when none).
    void setPreferences(const QJsonObject &values);
    // A cook signed in on this session's simulator, the screen bound to
    // `stations`, in English: the preferences most runs start from.
    QJsonObject signedInCook(const QJsonArray &stations = {"hot", "cold", "grill", "bar"}) const;
    // The display's preference file as it is now (empty when there is none).
    QJsonObject preferences() const;
    // Where the display keeps its speed-of-service history.
    QString historyPath() const;
    // A display started again sees nothing of the one before: lines and views
    // are waited for afresh (kdsOutput keeps every run's lines).
    // extra: variables that replace the defaults (e.g. QT_LOGGING_RULES
    // without the view probe, for a benchmark); binary: another program run
    // the same way instead of the display (a benchmark's floor).
    bool startKds(const QProcessEnvironment &extra = {}, const QString &binary = {});
    void stopKds();
    // 0 when kds is not running.
    qint64 kdsProcessId() const;

    // Polls kds's output (of this run) until a line matches; false after timeoutMs.
    bool waitForLine(const QString &pattern, int timeoutMs = 15'000);
    // Polls until the view key is visible on screen.
    bool waitForView(const QString &key, int timeoutMs = 15'000);
    bool waitForViewGone(const QString &key, int timeoutMs = 15'000);
    std::optional<QRect> view(const QString &key) const;

    bool tap(const QString &key);
    bool tapAt(QPoint point);
    // Presses on the view and holds it until `until` is on screen: a long
    // press as long as the display needs, then released; false when `until`
    // never shows.
    bool longPress(const QString &key, const QString &until, int timeoutMs = 5'000);
    bool typeText(const QString &text);
    bool key(const QString &keys);
    // Holds a key down for ms, as a finger resting on it: the display repeats
    // it as the keyboard does (X's auto-repeat), then releases it.
    bool holdKey(const QString &key, int ms);
    // Polls until no view has moved, appeared or gone for quietMs.
    bool waitForStillScreen(int quietMs = 600, int timeoutMs = 5'000);
    // Waits for the screen to stop changing a moment, then saves it.
    QString screenshot(const QString &name);

    // Texts the view probe last reported as cut short, each "<nearest key> «text»".
    QStringList cutTexts() const { return m_cutTexts; }

    // The simulator's request log, one line per request ("GET /api/... → 200").
    int simulatorLineCount();
    // Polls until a line from index `from` on matches; false after timeoutMs.
    bool waitForSimulatorLine(const QString &pattern, int from = 0, int timeoutMs = 15'000);

    QString kdsOutput() const;
    QString preferencesText() const;

    // Milliseconds since the session began: the clock of the records below,
    // each stamped when this side read it.
    qint64 elapsedMs() const { return m_clock.elapsed(); }
    struct TimedLine {
        qint64 atMs;
        QString text;
    };
    // What the simulator printed, one line per request, since the session began.
    QList<TimedLine> simulatorLines();
    // kds's output lines other than the probe's view lists.
    QList<TimedLine> kdsLines();
    // When a view key came on screen (true) and went (false), in order.
    QList<QPair<qint64, bool>> viewHistory(const QString &key) const { return m_viewHistory.value(key); }
    // The same for being on the board at all: drawn, or scrolled out of sight.
    QList<QPair<qint64, bool>> placedHistory(const QString &key) const { return m_placedHistory.value(key); }
    QString lastError() const { return m_error; }

private:
    bool run(const QString &program, const QStringList &args, int timeoutMs = 10'000);
    bool launchSimulator();
    void readKds();
    void readSimulator();
    QProcessEnvironment displayEnvironment() const;
    void stop(std::unique_ptr<QProcess> &process);

    QTemporaryDir m_dir;
    int m_display = -1;
    std::unique_ptr<QProcess> m_xvfb;
    std::unique_ptr<QProcess> m_sim;
    std::unique_ptr<QProcess> m_kds;
    quint16 m_simPort = 0;
    QStringList m_simArgs;
    QString m_adminToken; // for a simulator off loopback
    QString m_simUrl;
    QNetworkAccessManager m_net;
    QStringList m_cutTexts;
    qsizetype m_runStart = 0; // the first line of the current kds run
    QHash<QString, QRect> m_views;
    QHash<QString, QList<QPair<qint64, bool>>> m_viewHistory;
    QSet<QString> m_placed;
    QHash<QString, QList<QPair<qint64, bool>>> m_placedHistory;
    SimulatorPlace m_place;
    QList<TimedLine> m_simLines;
    QList<TimedLine> m_kdsLines;
    QByteArray m_simPartial;
    QElapsedTimer m_clock;
    QElapsedTimer m_sinceViewsChanged;
    QString m_error;
};
