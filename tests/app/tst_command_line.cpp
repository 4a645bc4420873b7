// The command line: options parsed into what the run does, the answers on
// the terminal, the reset with its question, and the real binary answering
// without any display to connect to.
#include "CommandLine.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Handed to parse() as the default file. Rows without a usable --config expect it back unchanged,
// so the results do not depend on the home folder of whoever runs the tests.
const QString kDefault = QStringLiteral("/home/kitchen/.config/tarlon-kds/preferences.json");

// Puts the program name in front, as in a real argument list, so the rows list only the options.
CommandLine parse(const QStringList &options)
{
    return CommandLine::parse(QStringList{QStringLiteral("kds")} + options, kDefault);
}

// What one call of CommandLine::answer() gave. An empty exitCode means there was nothing to answer
// and the run goes on to the display.
struct Answer {
    std::optional<int> exitCode;
    QString out;
    QString err;
};

// Plays the terminal with strings in place of the standard streams. With typed left empty, the
// input is at its end from the start.
Answer answer(const CommandLine &line, const QString &typed = {})
{
    // QTextStream wants a pointer to a string it may change, so the const argument is copied
    // first.
    QString typedCopy = typed;
    Answer a;
    QTextStream in(&typedCopy, QIODevice::ReadOnly);
    QTextStream out(&a.out);
    QTextStream err(&a.err);
    a.exitCode = line.answer(in, out, err);
    out.flush();
    err.flush();
    return a;
}

// The test run has to set KDS_BINARY_DIR to the folder above bin. When it is unset the path
// becomes "/bin/kds", which the failure message of waitForStarted() prints.
QString binary()
{
    return qEnvironmentVariable("KDS_BINARY_DIR") + QStringLiteral("/bin/kds");
}

} // namespace

// Works on two levels: the first slots call the parser and its answers inside this process, the
// later ones start the built program and look at its exit code, its output and the files it
// leaves.
class TstCommandLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<CommandLine::Action>("action");
        QTest::addColumn<QString>("configPath");
        // Holds a part of the expected message, not all of it. An empty text is contained in any
        // message, so the rows that should succeed are decided by action and configPath.
        QTest::addColumn<QString>("error");
        using A = CommandLine::Action;
        // A folder sure to exist, for the row that passes a folder as the file.
        const QString tmp = QDir::tempPath();
        QTest::newRow("no options: the display, default file") << QStringList{} << A::RunDisplay << kDefault << "";
        QTest::newRow("another file") << QStringList{"--config", "/srv/kds/left.json"} << A::RunDisplay
                                      << "/srv/kds/left.json" << "";
        QTest::newRow("another file, with =") << QStringList{"--config=/srv/kds/left.json"} << A::RunDisplay
                                              << "/srv/kds/left.json" << "";
        // The expected path is built from the current folder at run time, because the parser must
        // return an absolute path whatever folder the test is started in.
        QTest::newRow("a relative file is taken from here")
            << QStringList{"--config", "right.json"} << A::RunDisplay << QDir::current().absoluteFilePath("right.json")
            << "";
        QTest::newRow("reset") << QStringList{"--reset"} << A::ResetPreferences << kDefault << "";
        QTest::newRow("reset another file") << QStringList{"--reset", "--config", "/srv/kds/left.json"}
                                            << A::ResetPreferences << "/srv/kds/left.json" << "";
        QTest::newRow("help") << QStringList{"--help"} << A::ShowHelp << kDefault << "";
        QTest::newRow("help, short") << QStringList{"-h"} << A::ShowHelp << kDefault << "";
        // Asking for help wins over a reset on the same line, so nothing is moved by somebody who
        // only wanted to read.
        QTest::newRow("help before a reset") << QStringList{"--reset", "--help"} << A::ShowHelp << kDefault << "";
        QTest::newRow("version") << QStringList{"--version"} << A::ShowVersion << kDefault << "";
        QTest::newRow("version, short") << QStringList{"-v"} << A::ShowVersion << kDefault << "";
        // Here "offscreen" is the value of Qt's option and must not be taken for a stray word, as
        // "kitchen" is further down.
        QTest::newRow("Qt's own option") << QStringList{"-platform", "offscreen"} << A::RunDisplay << kDefault << "";
        QTest::newRow("Qt's own option with =") << QStringList{"-qmljsdebugger=port:3768"} << A::RunDisplay
                                                << kDefault << "";
        QTest::newRow("unknown option") << QStringList{"--fullscreen"} << A::Fail << kDefault << "fullscreen";
        QTest::newRow("stray word") << QStringList{"kitchen"} << A::Fail << kDefault << "'kitchen'";
        QTest::newRow("file missing") << QStringList{"--config"} << A::Fail << kDefault << "config";
        // The name is a single space, so a blank name has to be refused as well as a missing one.
        // As in the other failing rows, the path stays the default.
        QTest::newRow("empty file name") << QStringList{"--config", " "} << A::Fail << kDefault << "--config needs";
        QTest::newRow("a folder, not a file") << QStringList{"--config", tmp} << A::Fail << kDefault << "is a folder";
    }

    void parse()
    {
        QFETCH(QStringList, options);
        QFETCH(CommandLine::Action, action);
        QFETCH(QString, configPath);
        QFETCH(QString, error);
        // The leading :: is needed: inside the class the plain name finds this slot and not the
        // helper above.
        const CommandLine line = ::parse(options);
        QCOMPARE(line.action(), action);
        QCOMPARE(line.configPath(), configPath);
        QVERIFY2(line.error().contains(error), qPrintable(line.error()));
    }

    void answersOnTheTerminal()
    {
        // Without options the answer must be silent and carry no exit code, which is how the
        // caller knows to start the display.
        const Answer run = answer(::parse({}));
        QVERIFY(!run.exitCode.has_value());
        QVERIFY(run.out.isEmpty() && run.err.isEmpty());

        const Answer help = answer(::parse({"--help"}));
        QCOMPARE(help.exitCode, std::optional(0));
        QVERIFY(help.out.startsWith("Usage: kds"));
        QVERIFY(help.out.contains(kDefault));
        QVERIFY(help.err.isEmpty());

        const Answer version = answer(::parse({"--version"}));
        QCOMPARE(version.exitCode, std::optional(0));
        // Compared whole, line end included, so anything extra printed beside the version fails.
        // The version macro is joined to the literals when the test is compiled.
        QCOMPARE(version.out, QStringLiteral("kds " KDS_APP_VERSION "\n"));

        const Answer wrong = answer(::parse({"--fullscreen"}));
        // Wrong usage gives 2, apart from the 1 of a declined reset, so a script can tell them
        // apart.
        QCOMPARE(wrong.exitCode, std::optional(2));
        QVERIFY(wrong.out.isEmpty());
        QVERIFY2(wrong.err.startsWith("kds: ") && wrong.err.contains("fullscreen") && wrong.err.contains("kds --help"),
                 qPrintable(wrong.err));
    }

    // Covers both sides of the question: y and yes count in any case and with spaces around them,
    // while n, a bare Enter and the end of input all leave the file alone. A missing file is a
    // success with 0, as there is nothing left to reset.
    void reset_data()
    {
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("movedAside");
        QTest::newRow("yes") << true << "y\n" << 0 << true;
        QTest::newRow("YES, with spaces") << true << "  YES \n" << 0 << true;
        QTest::newRow("no") << true << "n\n" << 1 << false;
        QTest::newRow("just Enter") << true << "\n" << 1 << false;
        QTest::newRow("no answer at all (end of input)") << true << "" << 1 << false;
        QTest::newRow("no file: nothing to do, nothing asked") << false << "" << 0 << false;
    }

    void reset()
    {
        QFETCH(bool, fileExists);
        QFETCH(QString, typed);
        QFETCH(int, exitCode);
        QFETCH(bool, movedAside);
        QTemporaryDir dir;
        const QString path = dir.filePath("preferences.json");
        const QByteArray content = "{\"tarlon_kds.base_url\": \"http://10.0.0.5:8000\"}";
        if (fileExists) {
            // The file is local to this block, so it is closed and its content written out before
            // the reset below looks at it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }

        const Answer a = answer(::parse({"--reset", "--config", path}), typed);
        QCOMPARE(a.exitCode, std::optional(exitCode));
        // The question appears exactly when there is a file to move.
        QCOMPARE(a.out.contains("Reset? [y/N]"), fileExists);
        // Standard error is used exactly when the code is not 0: "n" gives 1 and a message, "y"
        // gives 0 and none.
        QCOMPARE(!a.err.isEmpty(), exitCode != 0);
        // The ending after "reset-" differs from run to run, so the copy is found by pattern and
        // counted.
        const QStringList aside = QDir(dir.path()).entryList({"preferences.json.reset-*"}, QDir::Files);
        QCOMPARE(aside.size(), movedAside ? 1 : 0);
        // The original remains only if it was there and was not moved: true for "n", false for "y"
        // and for the row without a file.
        QCOMPARE(QFile::exists(path), fileExists && !movedAside);
        if (movedAside) {
            // Kept whole for inspection, and said where.
            QFile kept(dir.filePath(aside.constFirst()));
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), content);
            // fileName() is the full path here, so the output has to name the folder too.
            QVERIFY(a.out.contains(kept.fileName()));
        }
    }

    // The real program, with no display to connect to: Qt's xcb platform
    // would abort, so these answers come before any GUI exists.
    void binaryAnswersWithoutADisplay_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        // The last two columns are regular expressions. "^$" stands for a stream that stays empty;
        // a pattern without anchors may match anywhere in the output, but its ".*" does not cross
        // a line end.
        QTest::newRow("version") << QStringList{"--version"} << "" << 0 << "^kds \\d+\\.\\d+\\.\\d+\\n$" << "^$";
        QTest::newRow("help") << QStringList{"--help"} << "" << 0 << "--config FILE" << "^$";
        QTest::newRow("unknown option") << QStringList{"--kiosk"} << "" << 2 << "^$" << "^kds: .*kiosk";
        QTest::newRow("reset, confirmed") << QStringList{"--reset"} << "y\n" << 0 << "settings moved to .*reset-"
                                          << "^$";
        QTest::newRow("reset, declined") << QStringList{"--reset"} << "n\n" << 1 << "Reset\\?" << "not reset";
    }

    void binaryAnswersWithoutADisplay()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, typed);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QTemporaryDir home;
        // This is the default file under the XDG_CONFIG_HOME set below, so the reset rows have
        // something to move and the real settings of the user are not touched.
        QDir().mkpath(home.filePath("config/tarlon-kds"));
        QFile prefs(home.filePath("config/tarlon-kds/preferences.json"));
        QVERIFY(prefs.open(QIODevice::WriteOnly));
        prefs.write("{}");
        prefs.close();

        QProcess kds;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        // Set explicitly, since a test environment often asks for the offscreen platform, under
        // which a window opened too early would go unnoticed.
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        kds.setProcessEnvironment(env);
        kds.start(binary(), options);
        QVERIFY2(kds.waitForStarted(), qPrintable(binary()));
        kds.write(typed.toUtf8());
        // Ends the input. In the rows that type nothing, a program that did read would meet the
        // end of input and not wait until the time limit.
        kds.closeWriteChannel();
        QVERIFY(kds.waitForFinished(15'000));
        const QString stdOut = QString::fromUtf8(kds.readAllStandardOutput());
        const QString stdErr = QString::fromUtf8(kds.readAllStandardError());
        // Tested before the exit code, which means something only after a normal exit; an abort in
        // the platform plugin shows up here.
        QCOMPARE(kds.exitStatus(), QProcess::NormalExit);
        QVERIFY2(kds.exitCode() == exitCode, qPrintable(stdOut + stdErr));
        QVERIFY2(QRegularExpression(out).match(stdOut).hasMatch(), qPrintable(stdOut));
        QVERIFY2(QRegularExpression(err).match(stdErr).hasMatch(), qPrintable(stdErr));
    }

    // --config is the file the display really opens: it shows the sign-in
    // screen because that file names a server, and the default stays empty.
    void displayOpensTheGivenFile()
    {
        QTemporaryDir home;
        const QString path = home.filePath("screens/right.json");
        QDir().mkpath(home.filePath("screens"));
        QFile prefs(path);
        QVERIFY(prefs.open(QIODevice::WriteOnly));
        prefs.write("{\"locale\": \"en\", \"tarlon_kds.base_url\": \"http://127.0.0.1:9\"}");
        prefs.close();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // This run has to open its window, so it gets a platform that needs no display server.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        const QString log = TestSupport::outputUntilLine(binary(), {"--config", path}, env, "kds.app: screen login");
        QVERIFY2(log.contains("kds.app: screen login"), qPrintable(log));
        QVERIFY2(log.contains("preferences loaded from " + path), qPrintable(log));
        // The default path lies under the XDG_CONFIG_HOME given above; had the program used it as
        // well, the file would now be there.
        QVERIFY(!QFile::exists(home.filePath("config/tarlon-kds/preferences.json")));
    }
};

// Starts the tests with a QCoreApplication, so this process needs no display either; the windows
// belong to the program it launches.
QTEST_GUILESS_MAIN(TstCommandLine)
#include "tst_command_line.moc"
