/*
 * Locates the source tree for fixtures and runs helper programs, collecting what they print while
 * the event loop keeps turning.
 */
#include "TestSupport.h"

#include <QDir>
#include <QProcess>

namespace TestSupport {

QString sourceDir()
{
    const QByteArray env = qgetenv("KDS_SOURCE_DIR");
    return env.isEmpty() ? QDir::currentPath() : QString::fromLocal8Bit(env);
}

QString outputUntilLine(const QString &program, const QStringList &args, const QProcessEnvironment &env,
                        const QString &line, int timeoutMs)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    QString output;
    (void)QTest::qWaitFor([&] {
        // Appending before the search finds a text that arrives split over two reads.
        output += QString::fromUtf8(process.readAll());
        return output.contains(line) || process.state() == QProcess::NotRunning;
    }, timeoutMs);
    process.terminate();
    // A program that ignores the polite request for five seconds is killed. The last read then
    // picks up what it printed while stopping.
    if (!process.waitForFinished(5'000)) {
        process.kill();
        process.waitForFinished(5'000);
    }
    return output + QString::fromUtf8(process.readAll());
}

} // namespace TestSupport
