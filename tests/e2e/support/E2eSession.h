#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRect>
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
    // The simulator on a free port of 127.0.0.1, without DNS-SD and without
    // generated orders unless asked.
    bool startSimulator(const QStringList &extraArgs = {});
    QString simulatorUrl() const { return m_simUrl; }
    // Kills the simulator process outright, as a crash or a pulled cable would.
    void killSimulator();
    // A fresh simulator on the same address (its orders start over).
    bool restartSimulator();
    // One admin request to the simulator (GET, or POST with a JSON body);
    // the decoded answer, or null when it failed or took over 10 s.
    QJsonValue simulatorAdmin(const QString &method, const QString &path, const QJsonObject &body = {});
    // Preferences written before the display starts (the empty store when none).
    void setPreferences(const QJsonObject &values);
    // extra: variables that replace the defaults (e.g. QT_LOGGING_RULES
    // without the view probe, for a benchmark); binary: another program run
    // the same way instead of the display (a benchmark's floor).
    bool startKds(const QProcessEnvironment &extra = {}, const QString &binary = {});
    void stopKds();
    // 0 when kds is not running.
    qint64 kdsProcessId() const;

    // Polls kds's output until a line matches; false after timeoutMs.
    bool waitForLine(const QString &pattern, int timeoutMs = 15'000);
    // Polls until the view key is visible on screen.
    bool waitForView(const QString &key, int timeoutMs = 15'000);
    bool waitForViewGone(const QString &key, int timeoutMs = 15'000);
    std::optional<QRect> view(const QString &key) const;

    bool tap(const QString &key);
    bool tapAt(QPoint point);
    bool typeText(const QString &text);
    bool key(const QString &keys);
    // Polls until no view has moved, appeared or gone for quietMs.
    bool waitForStillScreen(int quietMs = 600, int timeoutMs = 5'000);
    // Waits for the screen to stop changing a moment, then saves it.
    QString screenshot(const QString &name);

    QString kdsOutput() const { return m_kdsOutput.join(QLatin1Char('\n')); }
    QString lastError() const { return m_error; }

private:
    bool run(const QString &program, const QStringList &args, int timeoutMs = 10'000);
    bool launchSimulator();
    void readKds();
    QProcessEnvironment displayEnvironment() const;
    void stop(std::unique_ptr<QProcess> &process);

    QTemporaryDir m_dir;
    int m_display = -1;
    std::unique_ptr<QProcess> m_xvfb;
    std::unique_ptr<QProcess> m_sim;
    std::unique_ptr<QProcess> m_kds;
    quint16 m_simPort = 0;
    QStringList m_simArgs;
    QString m_simUrl;
    QNetworkAccessManager m_net;
    QStringList m_kdsOutput;
    QHash<QString, QRect> m_views;
    QElapsedTimer m_sinceViewsChanged;
    QString m_error;
};
