// The Debian packages as an installer gets them: built by CPack from this
// build, their files and control fields, lintian's verdict, the kiosk files
// checked by their own validators, then installed with dpkg, run from
// /usr/bin and removed again. Needs root; never touches a tarlon-kds that
// was installed on this machine before.
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// exitCode stays -1 for a program that did not start, ran out of time or crashed, so a test for 0
// covers those ends too. all() puts standard error after standard output and serves mainly as the
// text of a failed check.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
    QString all() const { return out + err; }
};

// Blocks until the program ends or timeoutMs has passed; the default is two minutes, and the slow
// steps (cpack, lintian, dpkg -i) pass a longer limit.
Run run(const QString &program, const QStringList &args, int timeoutMs = 120'000,
        const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    Run result;
    // waitForFinished() is also false when the program could not be started, so a missing tool
    // ends here as well. What the program had printed until then is dropped; err only names the
    // program.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        result.err = program + QStringLiteral(" did not finish");
        return result;
    }
    // After a crash exitCode() means nothing, hence -1 in its place.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err += QString::fromUtf8(process.readAllStandardError());
    return result;
}

// True only for the full status of a configured package. One that was removed but left its
// configuration behind has another status, and an unknown one prints nothing on standard output,
// so both count as not installed.
bool installed(const QString &package)
{
    return run(QStringLiteral("dpkg-query"), {"-W", "-f=${Status}", package}).out == QLatin1String("install ok installed");
}

const QStringList kPackages{QStringLiteral("tarlon-kds"), QStringLiteral("tarlon-kds-pos-sim")};

} // namespace

// Qt Test runs the private slots in the order they are declared: initTestCase() builds both
// packages and fills m_debs, the slots after it only read the .deb files, and
// installRunAndRemove() comes last because it alone changes the machine. A slot with a _data()
// partner runs once per row.
class TstPackage : public QObject {
    Q_OBJECT
private:
    // Holds the built packages, the unpacked tree and the started program's configuration; all of
    // it goes when the test object is destroyed.
    QTemporaryDir m_dir;
    QHash<QString, QString> m_debs; // package name → .deb path
    // True from the moment dpkg -i was tried until the purge has succeeded. It is what permits
    // removeWhatWeInstalled() to purge anything.
    bool m_installedHere = false;

    QString deb(const QString &package) const { return m_debs.value(package); }

    // The display's package unpacked once, as dpkg would lay it out.
    QString unpacked()
    {
        // The first caller extracts and later ones find the directory and reuse it. An empty
        // result means the extraction failed; callers must check for it, because paths built on an
        // empty root would point at the machine's own /usr.
        const QString root = m_dir.filePath("unpacked");
        if (!QFileInfo::exists(root) && run("dpkg-deb", {"-x", deb("tarlon-kds"), root}).exitCode != 0)
            return {};
        return root;
    }

    // Reads the listing of dpkg-deb -c: the last space-separated field of a line is the path, and
    // mid(1) takes off its leading dot, so "./usr/bin/kds" becomes "/usr/bin/kds". This relies on
    // paths without spaces. If dpkg-deb fails the list is empty.
    QStringList filesOf(const QString &package) const
    {
        QStringList files;
        for (const QString &line : run("dpkg-deb", {"-c", deb(package)}).out.split('\n', Qt::SkipEmptyParts)) {
            // "-rwxr-xr-x root/root 1234 2024-01-01 00:00 ./usr/bin/kds"
            const QString path = line.section(' ', -1);
            // Directory lines begin with 'd'. They are left out because the patterns of
            // holdsNothingElse() describe files: "/usr/" would match none of them.
            if (!line.startsWith('d'))
                files << path.mid(1);
        }
        return files;
    }

    // Called at the end of installRunAndRemove() and again from cleanupTestCase(); the flag turns
    // the second call into a no-op. A failed QVERIFY2 returns from this helper only, with the flag
    // still set, so the cleanup tries the purge once more.
    void removeWhatWeInstalled()
    {
        if (!m_installedHere)
            return;
        const Run purge = run("dpkg", QStringList{"--purge"} + kPackages);
        QVERIFY2(purge.exitCode == 0, qPrintable(purge.all()));
        m_installedHere = false;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The skips come before anything is built or installed, and a skip here keeps all the test
        // slots from running.
        if (geteuid() != 0)
            QSKIP("installs packages with dpkg: runs as root (CI does)");
        // The later purge depends on this check: as neither package was there before, whatever it
        // removes was put there by this test.
        for (const QString &package : kPackages)
            if (installed(package))
                QSKIP(qPrintable(package + " is installed on this machine; this test never replaces it"));
        // A missing tool fails the test instead of skipping it, and is named here because run()
        // would only say that it did not finish.
        for (const char *tool : {"cpack", "dpkg-deb", "dpkg-shlibdeps", "lintian", "desktop-file-validate",
                                 "appstreamcli", "systemd-analyze"})
            QVERIFY2(!QStandardPaths::findExecutable(tool).isEmpty(),
                     qPrintable(QStringLiteral("%1 missing (scripts/setup installs it)").arg(tool)));

        // The build directory comes from the environment; without the variable the path is
        // "/CPackConfig.cmake" and the check on cpack fails. -B sends the packages to the
        // temporary directory, not into the build.
        const QString build = qEnvironmentVariable("KDS_BINARY_DIR");
        const Run cpack = run("cpack", {"--config", build + "/CPackConfig.cmake", "-G", "DEB", "-B", m_dir.path()},
                              600'000);
        QVERIFY2(cpack.exitCode == 0, qPrintable(cpack.all()));
        for (const QString &package : kPackages) {
            // The underscore ends the package name in a .deb file name, so "tarlon-kds_*.deb" does
            // not also pick up the file of tarlon-kds-pos-sim. Exactly one match is required, as a
            // second would leave open which one is tested.
            const QStringList found = QDir(m_dir.path()).entryList({package + "_*.deb"}, QDir::Files);
            QVERIFY2(found.size() == 1, qPrintable(package + ": " + found.join(", ") + "\n" + cpack.all()));
            m_debs.insert(package, m_dir.filePath(found.constFirst()));
        }
    }

    // Qt Test calls this after a failed slot too, so packages left behind when
    // installRunAndRemove() stopped early are still purged.
    void cleanupTestCase() { removeWhatWeInstalled(); }

    // One row per file, so a missing one is reported by its own name and the rest are still
    // checked.
    void holdsItsFiles_data()
    {
        QTest::addColumn<QString>("package");
        QTest::addColumn<QString>("path");
        for (const char *path : {"/usr/bin/kds", "/usr/share/applications/tarlon-kds.desktop",
                                 "/usr/share/icons/hicolor/scalable/apps/tarlon-kds.svg",
                                 "/usr/share/metainfo/tarlon-kds.metainfo.xml",
                                 "/usr/lib/systemd/user/tarlon-kds.service", "/usr/lib/systemd/user/tarlon-kds@.service",
                                 "/usr/share/tarlon-kds/autostart/tarlon-kds.desktop",
                                 "/usr/share/doc/tarlon-kds/README.md", "/usr/share/doc/tarlon-kds/copyright",
                                 "/usr/share/doc/tarlon-kds/changelog.Debian.gz",
                                 // the README's screenshots
                                 "/usr/share/doc/tarlon-kds/docs/sign-in.png",
                                 "/usr/share/doc/tarlon-kds/docs/board-light.png",
                                 "/usr/share/doc/tarlon-kds/docs/board-dark.png",
                                 "/usr/share/doc/tarlon-kds/docs/status-picker.png"})
            QTest::addRow("tarlon-kds %s", path) << "tarlon-kds" << path;
        for (const char *path : {"/usr/bin/kds-pos-sim", "/usr/share/doc/tarlon-kds-pos-sim/README.md",
                                 "/usr/share/doc/tarlon-kds-pos-sim/copyright",
                                 "/usr/share/doc/tarlon-kds-pos-sim/changelog.Debian.gz"})
            QTest::addRow("tarlon-kds-pos-sim %s", path) << "tarlon-kds-pos-sim" << path;
    }

    void holdsItsFiles()
    {
        QFETCH(QString, package);
        QFETCH(QString, path);
        const QStringList files = filesOf(package);
        QVERIFY2(files.contains(path), qPrintable(files.join('\n')));
    }

    // Nothing of the build (tests, libraries, the other package's program)
    // and nothing that would start by itself (/etc/xdg/autostart).
    void holdsNothingElse_data()
    {
        QTest::addColumn<QString>("package");
        QTest::addColumn<QString>("allowed");
        // The anchors and the slash after each directory do the work: "/usr/bin/kds-pos-sim" fails
        // because the end must follow "kds", "/usr/share/doc/tarlon-kds-pos-sim/README.md" because
        // a slash must follow "tarlon-kds". The "@?" lets both unit files through.
        QTest::newRow("display") << "tarlon-kds"
                                 << "^/usr/(bin/kds|lib/systemd/user/tarlon-kds@?\\.service|share/(applications|icons/"
                                    "hicolor|metainfo|tarlon-kds|doc/tarlon-kds)/.+)$";
        QTest::newRow("simulator") << "tarlon-kds-pos-sim" << "^/usr/(bin/kds-pos-sim|share/doc/tarlon-kds-pos-sim/.+)$";
    }

    void holdsNothingElse()
    {
        QFETCH(QString, package);
        QFETCH(QString, allowed);
        const QRegularExpression rule(allowed);
        const QStringList files = filesOf(package);
        // An empty list would pass the loop below without a single check, so a failed listing has
        // to be caught first.
        QVERIFY(!files.isEmpty());
        for (const QString &file : files)
            QVERIFY2(rule.match(file).hasMatch(), qPrintable(file));
    }

    // Each row is a field and a pattern it must match. The dependency patterns accept a name only
    // at the start or after a comma, and only up to a space, a comma or the end; so
    // "qml6-module-qtquick-controls" in the field does not satisfy the row for
    // "qml6-module-qtquick".
    void controlFields_data()
    {
        QTest::addColumn<QString>("package");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("pattern");
        // Escaped so that a dot in the version matches a dot and nothing else; the digits after
        // the hyphen are the Debian revision.
        const QString version = QRegularExpression::escape(QStringLiteral(KDS_APP_VERSION)) + "-\\d+";
        const QString arch = run("dpkg", {"--print-architecture"}).out.trimmed();
        for (const QString &package : kPackages) {
            const QByteArray name = package.toUtf8();
            QTest::addRow("%s Package", name.constData()) << package << "Package" << "^" + package + "$";
            QTest::addRow("%s Version", name.constData()) << package << "Version" << "^" + version + "$";
            QTest::addRow("%s Architecture", name.constData()) << package << "Architecture" << "^" + arch + "$";
            QTest::addRow("%s Maintainer", name.constData()) << package << "Maintainer" << "^[^<]+ <[^@>]+@[^>]+>$";
            // A summary line and at least two more lines, each led by a space as continuation
            // lines are in a control file.
            QTest::addRow("%s Description", name.constData()) << package << "Description" << "\\n .+\\n .+";
        }
        // dpkg-shlibdeps found the libraries; what Qt opens only at run time
        // is named by hand.
        for (const char *dependency : {"libqt6quick6", "libqt6websockets6", "libavahi-client3", "qml6-module-qtquick",
                                       "qml6-module-qtquick-controls", "qml6-module-qtquick-templates",
                                       "qml6-module-qtquick-layouts", "qml6-module-qtqml-workerscript",
                                       "qt6-image-formats-plugins", "fonts-material-design-icons-iconfont",
                                       "fonts-dejavu-core", "fonts-noto-color-emoji"})
            QTest::addRow("tarlon-kds needs %s", dependency)
                << "tarlon-kds" << "Depends" << QStringLiteral("(^|, )%1( |,|$)").arg(dependency);
        // The speed-of-service history: Qt SQL's SQLite driver is a plugin.
        QTest::newRow("tarlon-kds needs libqt6sql6-sqlite")
            << "tarlon-kds" << "Depends" << "(^|, )libqt6sql6-sqlite( |,|$)";
        // The lookahead refuses the name anywhere in the field. It needs the ^ in front: without
        // it the match could begin at a position behind the name and succeed.
        QTest::newRow("tarlon-kds needs no module it never imports")
            << "tarlon-kds" << "Depends" << "^(?!.*qt5compat)";
        // Without the daemon the server is typed in by hand; without a sound
        // server the alerts are silent.
        QTest::newRow("tarlon-kds Recommends") << "tarlon-kds" << "Recommends"
                                               << "^avahi-daemon, pulseaudio \\| pipewire-pulse$";
        QTest::newRow("tarlon-kds-pos-sim Recommends") << "tarlon-kds-pos-sim" << "Recommends" << "^avahi-daemon$";
        QTest::newRow("tarlon-kds-pos-sim needs its server library")
            << "tarlon-kds-pos-sim" << "Depends" << "(^|, )libqt6httpserver6( |,|$)";
        QTest::newRow("tarlon-kds-pos-sim needs no QML") << "tarlon-kds-pos-sim" << "Depends" << "^(?!.*qml6-module)";
    }

    void controlFields()
    {
        QFETCH(QString, package);
        QFETCH(QString, field);
        QFETCH(QString, pattern);
        // Asked for a single field, dpkg-deb prints the value without the field's name, which the
        // patterns starting with ^ count on. Trimming touches only the two ends, so the inner
        // lines of a Description keep their leading space.
        const QString value = run("dpkg-deb", {"-f", deb(package), field}).out.trimmed();
        QVERIFY2(QRegularExpression(pattern).match(value).hasMatch(), qPrintable(field + ": " + value));
    }

    void lintianFindsNoError()
    {
        // A limit of 0 lifts the cap on how often one tag is shown, so the failure text has every
        // finding.
        const Run lintian = run("lintian", {"--tag-display-limit", "0", deb("tarlon-kds"), deb("tarlon-kds-pos-sim")},
                                600'000);
        const QStringList errors = lintian.out.split('\n').filter(QRegularExpression("^E: "));
        QVERIFY2(errors.isEmpty(), qPrintable(lintian.all()));
        // Catches a lintian that failed or timed out without printing any "E: " line. Warnings are
        // not filtered out above as errors, but they are in the text when a check fails.
        QVERIFY2(lintian.exitCode == 0, qPrintable(lintian.all()));
    }

    // The launcher, the autostart entry and the AppStream data pass their
    // own validators.
    void kioskFilesAreValid()
    {
        const QString root = unpacked();
        QVERIFY(!root.isEmpty());
        const Run desktop = run("desktop-file-validate", {root + "/usr/share/applications/tarlon-kds.desktop",
                                                          root + "/usr/share/tarlon-kds/autostart/tarlon-kds.desktop"});
        // The validator can print warnings and still exit with 0, so silence is required as well.
        QVERIFY2(desktop.exitCode == 0 && desktop.all().trimmed().isEmpty(), qPrintable(desktop.all()));
        // The id is the package's name, not a reverse domain name: no
        // domain of the vendor's to build one from.
        const Run metainfo = run("appstreamcli", {"validate", "--no-net", "--override=cid-desktopapp-is-not-rdns=info",
                                                  root + "/usr/share/metainfo/tarlon-kds.metainfo.xml"});
        // Only the exit code counts here, since appstreamcli prints a verdict even when the file
        // passes.
        QVERIFY2(metainfo.exitCode == 0, qPrintable(metainfo.all()));
    }

    // Both units bring the display back within seconds after any end, a
    // clean exit too (the window closed on a kiosk), but give up on one that
    // dies at once again and again.
    void unitsRestartEveryEnd_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::newRow("one display") << "tarlon-kds.service";
        QTest::newRow("one of several") << "tarlon-kds@.service";
    }

    void unitsRestartEveryEnd()
    {
        QFETCH(QString, unit);
        const QString root = unpacked();
        QVERIFY(!root.isEmpty());
        QFile file(root + "/usr/lib/systemd/user/" + unit);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        const QString text = QString::fromUtf8(file.readAll());
        // A key counts only in its own section.
        auto value = [&text](const QString &section, const QString &key) {
            // Takes the text behind "[Service]" and cuts it at the next line that starts with "[",
            // then looks for the key at the start of a line. "Restart" therefore does not find
            // "RestartSec=", and a missing section or key gives an empty string.
            const QRegularExpression nextSection("^\\[", QRegularExpression::MultilineOption);
            const QString body = text.section("[" + section + "]", 1, 1).section(nextSection, 0, 0);
            const auto match = QRegularExpression("^" + key + "=(.*)$", QRegularExpression::MultilineOption).match(body);
            return match.hasMatch() ? match.captured(1).trimmed() : QString();
        };
        QCOMPARE(value("Service", "Restart"), QStringLiteral("always"));
        const QString restartSec = value("Service", "RestartSec");
        // The check for empty is needed because toInt() makes 0 of a missing value, which would
        // pass the upper bound.
        QVERIFY2(!restartSec.isEmpty() && restartSec.toInt() <= 5, qPrintable(restartSec));
        // The limit and the pause belong together. With a pause of 5 s a display that dies at once
        // starts at 0, 5, up to 45 s, and the eleventh start at 50 s is refused. With 7 s the
        // eleventh would come at 70 s, outside the 60 s, and the restarts would go on without end.
        QCOMPARE(value("Unit", "StartLimitIntervalSec"), QStringLiteral("60"));
        QCOMPARE(value("Unit", "StartLimitBurst"), QStringLiteral("10"));
        QCOMPARE(value("Unit", "After"), QStringLiteral("graphical-session.target"));
    }

    void installRunAndRemove()
    {
        // dpkg fetches no dependencies, so the libraries and modules the packages depend on must
        // already be on the machine.
        const Run install = run("dpkg", {"-i", deb("tarlon-kds"), deb("tarlon-kds-pos-sim")}, 300'000);
        // Set before the result is checked: a failed dpkg -i can leave a package unpacked or half
        // configured, and that has to be purged too.
        m_installedHere = true;
        QVERIFY2(install.exitCode == 0, qPrintable(install.all()));
        for (const QString &package : kPackages)
            QVERIFY(installed(package));

        const Run version = run("/usr/bin/kds", {"--version"});
        QCOMPARE(version.exitCode, 0);
        // Compares standard output alone, to the letter; the macro must be a string literal for
        // this joining to compile.
        QCOMPARE(version.out, QStringLiteral("kds " KDS_APP_VERSION "\n"));
        const Run help = run("kds-pos-sim", {"--help"});
        QVERIFY2(help.exitCode == 0 && help.out.contains("--port"), qPrintable(help.all()));
        for (const char *unit : {"tarlon-kds.service", "tarlon-kds@.service"}) {
            const Run verify = run("systemd-analyze", {"verify", QStringLiteral("/usr/lib/systemd/user/") + unit});
            QVERIFY2(verify.exitCode == 0 && verify.all().trimmed().isEmpty(), qPrintable(verify.all()));
        }

        // The installed program starts by itself: everything it loads at run
        // time is on the machine.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Offscreen needs no display server. The configuration directory lies in the temporary
        // one, so the program starts without root's own settings and leaves none behind.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", m_dir.filePath("config"));
        const QString log = TestSupport::outputUntilLine("/usr/bin/kds", {}, env, "kds.app: screen setup", 30'000);
        // The line itself must be in the log; a start that never got that far fails here and shows
        // what was collected.
        QVERIFY2(log.contains("kds.app: screen setup"), qPrintable(log));
        QVERIFY2(!log.contains("[SEVERE]"), qPrintable(log));

        removeWhatWeInstalled();
        for (const QString &package : kPackages)
            QVERIFY(!installed(package));
        // Looks at the disk as well, not only at dpkg's own record of the packages.
        QVERIFY(!QFile::exists("/usr/bin/kds"));
        QVERIFY(!QFile::exists("/usr/bin/kds-pos-sim"));
    }
};

// The test itself needs no display: the programs with windows run as child processes with their
// own platform setting.
QTEST_GUILESS_MAIN(TstPackage)
#include "tst_package.moc"
