// Kills a program that keeps changing the preference file (kds_pref_churn)
// with SIGKILL at random moments, over and over on the same file. After each
// kill the file must load as it is, never be moved aside, and hold exactly
// the values before or after the write the kill interrupted.
//
// A SIGKILL ends the process, not the kernel: what was handed to the kernel
// still reaches the disk. So this proves the write is atomic for the program
// (no torn file, no half-applied sign-in, no litter), not that the disk
// honours the sync; see bench/power_cuts for the long run.
//
// KDS_POWER_CUTS sets the number of kills (default 40), KDS_POWER_CUT_SEED the
// random seed (printed, so a failing run can be repeated).
#include "core/storage/PreferenceStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

namespace {

QString churnBinary()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/kds_pref_churn");
}

// What the churn program said before it died.
struct Said {
    QMap<int, QJsonObject> pending; // "W" lines: the values each step writes
    int lastCommitted = INT_MIN;    // the last "C" step
    QStringList failures;           // "F" lines
    int lines = 0;
};

void parse(const QByteArray &output, Said &said)
{
    for (const QByteArray &line : output.split('\n')) {
        if (line.isEmpty())
            continue;
        ++said.lines;
        const QList<QByteArray> parts = line.split(' ');
        const int step = parts.value(1).toInt();
        if (line.startsWith("W ")) {
            const qsizetype json = line.indexOf(' ', 2);
            said.pending.insert(step, QJsonDocument::fromJson(line.mid(json + 1)).object());
        } else if (line.startsWith("C ")) {
            said.lastCommitted = step;
        } else if (line.startsWith("F ")) {
            said.failures << QString::fromUtf8(line);
        }
    }
}

} // namespace

class TestPowerCut : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fileSurvivesKillsAtRandomMoments();
};

void TestPowerCut::fileSurvivesKillsAtRandomMoments()
{
    QVERIFY2(QFile::exists(churnBinary()), qPrintable(churnBinary() + " is not built"));
    const int cuts = qEnvironmentVariableIsSet("KDS_POWER_CUTS") ? qEnvironmentVariableIntValue("KDS_POWER_CUTS") : 40;
    const quint32 seed = qEnvironmentVariableIsSet("KDS_POWER_CUT_SEED")
                             ? quint32(qEnvironmentVariableIntValue("KDS_POWER_CUT_SEED"))
                             : QRandomGenerator::global()->generate();
    qInfo("power cuts: %d kills, seed %u (KDS_POWER_CUT_SEED repeats the run)", cuts, seed);
    QRandomGenerator random(seed);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tarlon-kds/preferences.json"));
    QJsonObject before; // what the file held when the program started
    int nextStep = 1;
    int atStartUp = 0, betweenWrites = 0, midWriteOld = 0, midWriteNew = 0, steps = 0, strays = 0;
    QElapsedTimer clock;
    clock.start();

    for (int cut = 0; cut < cuts; ++cut) {
        // Kill on a random line of its output: on a "W" line the write is in
        // flight, on a "C" line the next step is being made; line 0 kills it
        // while it starts up and loads.
        const int killOnLine = random.bounded(10) == 0 ? 0 : 1 + int(random.bounded(14));
        QProcess churn;
        churn.setProcessChannelMode(QProcess::SeparateChannels);
        churn.start(churnBinary(), {path, QString::number(nextStep)});
        QVERIFY2(churn.waitForStarted(5000), qPrintable(churn.errorString()));
        QByteArray output;
        Said said;
        if (killOnLine == 0) {
            ::kill(pid_t(churn.processId()), SIGKILL);
        } else {
            const bool reached = QTest::qWaitFor([&] {
                output += churn.readAllStandardOutput();
                return output.count('\n') >= killOnLine || churn.state() == QProcess::NotRunning;
            }, 10'000);
            ::kill(pid_t(churn.processId()), SIGKILL);
            QVERIFY2(reached, "the churn program stopped talking");
        }
        QVERIFY(churn.waitForFinished(5000));
        output += churn.readAllStandardOutput();
        parse(output, said);
        QVERIFY2(said.failures.isEmpty(), qPrintable(said.failures.join('\n') + churn.readAllStandardError()));
        QCOMPARE(churn.exitStatus(), QProcess::CrashExit);

        // The values the file may hold: those of the last step on disk, and
        // those of the step whose write was under way.
        const int first = nextStep - 1;
        const QJsonObject committed = said.lastCommitted == INT_MIN ? before : said.pending.value(said.lastCommitted);
        const int inFlight = said.lastCommitted == INT_MIN ? first : said.lastCommitted + 1;
        const std::optional<QJsonObject> written =
            said.pending.contains(inFlight) ? std::optional(said.pending.value(inFlight)) : std::nullopt;

        // A kill between naming the finished temporary file and the rename
        // leaves it behind; the next start removes it.
        const QDir folder = QFileInfo(path).absoluteDir();
        const auto others = [&] {
            return folder.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)
                .filter(QRegularExpression(QStringLiteral("^(?!preferences\\.json$)")));
        };
        strays += int(others().size());

        const auto store = PreferenceStore::open(path);
        QVERIFY2(store->movedAsidePath().isEmpty(), qPrintable("moved aside after kill " + QString::number(cut)));
        const QJsonObject found = store->contents();
        const bool isOld = found == committed;
        const bool isNew = written && found == *written;
        QVERIFY2(isOld || isNew,
                 qPrintable(QStringLiteral("kill %1 (seed %2): the file holds\n%3\nexpected\n%4\nor\n%5")
                                .arg(cut)
                                .arg(seed)
                                .arg(QString::fromUtf8(QJsonDocument(found).toJson(QJsonDocument::Compact)),
                                     QString::fromUtf8(QJsonDocument(committed).toJson(QJsonDocument::Compact)),
                                     written ? QString::fromUtf8(QJsonDocument(*written).toJson(QJsonDocument::Compact))
                                             : QStringLiteral("(nothing in flight)"))));
        QVERIFY2(others().isEmpty(), qPrintable("left behind: " + others().join(", ")));

        if (said.lines == 0)
            ++atStartUp;
        else if (!written)
            ++betweenWrites;
        else if (isNew && written != committed)
            ++midWriteNew;
        else
            ++midWriteOld;
        steps += std::max(0, said.lastCommitted == INT_MIN ? 0 : said.lastCommitted - first);
        before = found;
        nextStep = (said.pending.isEmpty() ? nextStep : said.pending.lastKey()) + 2;
    }
    qInfo("power cuts: %d kills in %.1f s, %d steps committed; killed while starting %d, "
          "with a write in flight %d (old file kept %d, new file landed %d), otherwise %d; "
          "every file loaded, none moved aside; stray temporary files %d (removed at the next start)",
          cuts, clock.elapsed() / 1000.0, steps, atStartUp, midWriteOld + midWriteNew, midWriteOld, midWriteNew,
          betweenWrites, strays);
}

QTEST_GUILESS_MAIN(TestPowerCut)
#include "tst_power_cut.moc"
