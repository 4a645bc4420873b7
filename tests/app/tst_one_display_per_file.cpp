// One display per preference file, with the real program: a second copy on
// the same file (the menu's launcher beside the running service) and a reset
// while it runs are refused without touching the file or the screen; copies
// on their own files run side by side; a lock left by a display that did not
// end normally is taken over, also when several copies start at once.
#include "CommandLine.h"

#include "TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

QString binary()
{
    return qEnvironmentVariable("KDS_BINARY_DIR") + QStringLiteral("/bin/kds");
}

// A display at the sign-in screen, as the display itself leaves the file:
// it writes nothing more while it waits for a PIN, so any change to the file
// would be another copy's.
const QByteArray kSettings = "{\n"
                             "    \"kds.theme.lightDefault.migrated\": true,\n"
                             "    \"locale\": \"en\",\n"
                             "    \"tarlon_kds.base_url\": \"http://127.0.0.1:9\",\n"
                             "    \"theme_mode\": 1\n"
                             "}\n";
const QString kShown = QStringLiteral("kds.app: root view shown");

// One run of the program; its output is read as it comes.
struct Run {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    QString out;
    QString err;

    void read()
    {
        out += QString::fromUtf8(process->readAllStandardOutput());
        err += QString::fromUtf8(process->readAllStandardError());
    }
    bool running() const { return process->state() != QProcess::NotRunning; }
    bool ended() const { return !running(); }
    qint64 pid() const { return process->processId(); }
};

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TstOneDisplayPerFile : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_home;
    QList<std::shared_ptr<Run>> m_runs;

    QString file(const QString &name) const { return m_home->filePath(name); }

    QString writeSettings(const QString &name)
    {
        const QString path = file(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile prefs(path);
        if (!prefs.open(QIODevice::WriteOnly) || prefs.write(kSettings) != kSettings.size())
            return {};
        return path;
    }

    // withScreen false: no display server to connect to, so a copy that got
    // as far as opening a window would abort instead of exiting with a code.
    std::shared_ptr<Run> start(const QStringList &args, bool withScreen = true)
    {
        auto run = std::make_shared<Run>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", file("config"));
        if (withScreen) {
            env.insert("QT_QPA_PLATFORM", "offscreen");
        } else {
            env.remove("DISPLAY");
            env.remove("WAYLAND_DISPLAY");
            env.insert("QT_QPA_PLATFORM", "xcb");
        }
        run->process->setProcessEnvironment(env);
        run->process->start(binary(), args);
        m_runs << run;
        if (!run->process->waitForStarted(10'000))
            qWarning("%s did not start", qPrintable(binary()));
        return run;
    }

    bool shows(const std::shared_ptr<Run> &run)
    {
        return QTest::qWaitFor([&] {
            run->read();
            return run->out.contains(kShown) || run->ended();
        }, 30'000) && run->out.contains(kShown);
    }

    bool ends(const std::shared_ptr<Run> &run)
    {
        const bool ended = QTest::qWaitFor([&] { return run->ended(); }, 30'000);
        run->read();
        return ended;
    }

    // As a crash or `kill -9` would leave it: the lock file stays behind.
    bool killOutright(const std::shared_ptr<Run> &run)
    {
        run->process->kill();
        return ends(run);
    }

private Q_SLOTS:
    void init() { m_home = std::make_unique<QTemporaryDir>(); }

    void cleanup()
    {
        for (const auto &run : std::as_const(m_runs)) {
            if (run->running()) {
                run->process->kill();
                run->process->waitForFinished(10'000);
            }
        }
        m_runs.clear();
        m_home.reset();
    }

    void aSecondCopyLeavesTheFileAndTheScreenAlone()
    {
        const QString settings = writeSettings("screens/kitchen.json");
        QVERIFY(!settings.isEmpty());
        const auto first = start({"--config", settings});
        QVERIFY2(shows(first), qPrintable(first->out + first->err));
        QVERIFY(QFile::exists(settings + ".lock"));
        const QByteArray before = contentsOf(settings);
        const QDateTime modified = QFileInfo(settings).lastModified();
        const QStringList files = QDir(file("screens")).entryList(QDir::Files | QDir::Hidden);

        const auto second = start({"--config", settings}, false);
        QVERIFY(ends(second));
        QCOMPARE(second->process->exitStatus(), QProcess::NormalExit);
        QVERIFY2(second->process->exitCode() == CommandLine::kFileInUse, qPrintable(second->out + second->err));
        // Says on standard error which process holds the file; logs nothing,
        // since it never started.
        QVERIFY2(second->err.contains(settings) && second->err.contains(QStringLiteral("process %1").arg(first->pid())),
                 qPrintable(second->err));
        QVERIFY2(second->out.isEmpty(), qPrintable(second->out));

        QCOMPARE(contentsOf(settings), before);
        QCOMPARE(QFileInfo(settings).lastModified(), modified);
        QCOMPARE(QDir(file("screens")).entryList(QDir::Files | QDir::Hidden), files);
        QVERIFY(first->running());
    }

    void resetIsRefusedWhileADisplayRuns()
    {
        const QString settings = writeSettings("config/tarlon-kds/preferences.json");
        QVERIFY(!settings.isEmpty());
        const auto display = start({});
        QVERIFY2(shows(display), qPrintable(display->out + display->err));
        const QByteArray before = contentsOf(settings);

        const auto refused = start({"--reset"}, false);
        refused->process->write("y\n");
        refused->process->closeWriteChannel();
        QVERIFY(ends(refused));
        QVERIFY2(refused->process->exitCode() == CommandLine::kFileInUse, qPrintable(refused->out + refused->err));
        QVERIFY2(refused->err.contains(QStringLiteral("process %1").arg(display->pid())) && refused->err.contains("not reset"),
                 qPrintable(refused->err));
        // Refused before asking: the answer typed ahead is never taken.
        QVERIFY2(!refused->out.contains("Reset?"), qPrintable(refused->out));
        QCOMPARE(contentsOf(settings), before);
        QVERIFY(QDir(file("config/tarlon-kds")).entryList({"*.reset-*"}, QDir::Files).isEmpty());
        QVERIFY(display->running());

        // Once the display is gone, even without a clean end, the reset works
        // and leaves no lock behind.
        QVERIFY(killOutright(display));
        const auto reset = start({"--reset"}, false);
        reset->process->write("y\n");
        reset->process->closeWriteChannel();
        QVERIFY(ends(reset));
        QVERIFY2(reset->process->exitCode() == 0, qPrintable(reset->out + reset->err));
        QVERIFY(!QFile::exists(settings));
        QCOMPARE(QDir(file("config/tarlon-kds")).entryList({"*.reset-*"}, QDir::Files).size(), 1);
        QVERIFY(!QFile::exists(settings + ".lock"));
    }

    void displaysOnTheirOwnFilesRunSideBySide()
    {
        const QString left = writeSettings("config/tarlon-kds/left.json");
        const QString right = writeSettings("config/tarlon-kds/right.json");
        QVERIFY(!left.isEmpty() && !right.isEmpty());
        const auto a = start({"--config", left});
        const auto b = start({"--config", right});
        QVERIFY2(shows(a), qPrintable(a->out + a->err));
        QVERIFY2(shows(b), qPrintable(b->out + b->err));
        QVERIFY(a->running() && b->running());
    }

    // The lock of a display that did not end normally: its process is gone,
    // or its process id now belongs to another display (on its own file),
    // which Qt alone takes for the holder.
    void anOrphanedLockIsTakenOver_data()
    {
        QTest::addColumn<bool>("idReused");
        QTest::newRow("killed display") << false;
        QTest::newRow("its process id now another display's") << true;
    }

    void anOrphanedLockIsTakenOver()
    {
        QFETCH(bool, idReused);
        const QString settings = writeSettings("screens/kitchen.json");
        QVERIFY(!settings.isEmpty());
        const QString lockPath = settings + ".lock";
        std::shared_ptr<Run> other;
        if (idReused) {
            const QString elsewhere = writeSettings("screens/bar.json");
            other = start({"--config", elsewhere});
            QVERIFY2(shows(other), qPrintable(other->out + other->err));
            // What the killed display's lock would say had its process had this id.
            QFile lock(lockPath);
            QVERIFY(lock.open(QIODevice::WriteOnly));
            lock.write(QByteArray::number(other->pid()) + "\nkds\n" + QSysInfo::machineHostName().toUtf8() + "\n"
                       + QSysInfo::machineUniqueId() + "\n" + QSysInfo::bootUniqueId() + "\n");
            lock.close();
            QLockFile plain(lockPath);
            plain.setStaleLockTime(0);
            QVERIFY2(!plain.tryLock(0), "Qt alone would take this lock over; the case tests nothing");
        } else {
            const auto killed = start({"--config", settings});
            QVERIFY2(shows(killed), qPrintable(killed->out + killed->err));
            QVERIFY(killOutright(killed));
            QVERIFY(QFile::exists(lockPath));
        }

        const auto next = start({"--config", settings});
        QVERIFY2(shows(next), qPrintable(next->out + next->err));
        QVERIFY(contentsOf(lockPath).startsWith(QByteArray::number(next->pid()) + "\n"));
        if (other)
            QVERIFY(other->running());
    }

    // Several copies at once (a double click on the launcher while the
    // service starts): exactly one runs, whether the file was free or held
    // by a display killed before.
    void copiesStartedTogether_data()
    {
        QTest::addColumn<bool>("orphanedLock");
        QTest::newRow("free file") << false;
        QTest::newRow("a killed display's lock") << true;
    }

    void copiesStartedTogether()
    {
        QFETCH(bool, orphanedLock);
        const QString settings = writeSettings("screens/kitchen.json");
        QVERIFY(!settings.isEmpty());
        if (orphanedLock) {
            const auto killed = start({"--config", settings});
            QVERIFY2(shows(killed), qPrintable(killed->out + killed->err));
            QVERIFY(killOutright(killed));
        }
        QList<std::shared_ptr<Run>> copies;
        for (int i = 0; i < 3; ++i)
            copies << start({"--config", settings});
        QList<std::shared_ptr<Run>> refused;
        QList<std::shared_ptr<Run>> shown;
        QVERIFY2(QTest::qWaitFor([&] {
            refused.clear();
            shown.clear();
            for (const auto &copy : std::as_const(copies)) {
                copy->read();
                if (copy->ended())
                    refused << copy;
                else if (copy->out.contains(kShown))
                    shown << copy;
            }
            return refused.size() + shown.size() == copies.size();
        }, 60'000), "the copies did not settle");
        QCOMPARE(shown.size(), 1);
        for (const auto &copy : std::as_const(refused)) {
            QVERIFY2(copy->process->exitCode() == CommandLine::kFileInUse, qPrintable(copy->out + copy->err));
            QVERIFY(copy->out.isEmpty());
        }
        QVERIFY(contentsOf(settings + ".lock").startsWith(QByteArray::number(shown.constFirst()->pid()) + "\n"));
    }

    // Where no lock can be made (here a folder that cannot be created), the
    // display starts as it always did, and the log says what it lacks.
    void withoutALockTheDisplayStillStarts()
    {
        QFile blocker(file("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const auto display = start({"--config", file("blocker/kitchen.json")});
        QVERIFY2(shows(display), qPrintable(display->out + display->err));
        QVERIFY2(display->out.contains("[WARNING] kds.storage: preference file not locked"), qPrintable(display->out));
    }
};

QTEST_GUILESS_MAIN(TstOneDisplayPerFile)
#include "tst_one_display_per_file.moc"
