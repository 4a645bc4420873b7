// kds-pos-sim: the stand-in POS server as a program (demo, installers, e2e tests).
#include "PosSimulator.h"
#include "SimLog.h"

#include "core/logging/Log.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <csignal>
#include <cstdio>

// Reads the command line into a PosSimulatorOptions, starts one PosSimulator with it and runs the
// event loop until a signal ends it. Every value is checked before the simulator is built, so bad
// input ends the program with exit code 2 before a port is opened. The two delays are not part of
// the options: they are set on the simulator between its construction and its start. A failed
// start also gives exit code 2, with the simulator's own message on stderr.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kds-pos-sim"));
    // Installed before the parser and the simulator run, so that what they log already passes
    // through it.
    Log::install();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A local POS server that speaks the kitchen display's protocol."));
    parser.addHelpOption();
    // The defaults are strings because they take the same path through the checks below as typed
    // values do.
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("TCP port (0 = any free port)."),
                                        QStringLiteral("PORT"), QStringLiteral("8080"));
    const QCommandLineOption bindOption(QStringLiteral("bind"), QStringLiteral("Address to listen on."),
                                        QStringLiteral("ADDRESS"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("Seed of the order generator."),
                                        QStringLiteral("SEED"), QStringLiteral("1"));
    // No default here: isSet() below tells whether a rate was asked for at all.
    const QCommandLineOption rushOption(QStringLiteral("rush"), QStringLiteral("Rush mode: orders per minute."),
                                        QStringLiteral("RATE"));
    const QCommandLineOption noGeneratorOption(QStringLiteral("no-generator"), QStringLiteral("Do not generate orders."));
    const QCommandLineOption fixtureOption(QStringLiteral("fixture"), QStringLiteral("Kitchen fixture (JSON) instead of the built-in one."),
                                           QStringLiteral("FILE"));
    const QCommandLineOption branchOption(QStringLiteral("branch-id"), QStringLiteral("Branch id advertised by DNS-SD."),
                                          QStringLiteral("ID"), QStringLiteral("branch-1"));
    const QCommandLineOption noAdvertiseOption(QStringLiteral("no-advertise"), QStringLiteral("Do not advertise by DNS-SD."));
    const QCommandLineOption adminTokenOption(
        QStringLiteral("admin-token-file"),
        QStringLiteral("File whose first line is the token /sim/ requests must carry (Authorization: Bearer). "
                       "Without it, /sim/ requests are refused unless --bind is a loopback address."),
        QStringLiteral("FILE"));
    const QCommandLineOption tlsCertOption(QStringLiteral("tls-cert"),
                                           QStringLiteral("PEM certificate: serve https and wss (with --tls-key)."),
                                           QStringLiteral("FILE"));
    const QCommandLineOption tlsKeyOption(QStringLiteral("tls-key"),
                                          QStringLiteral("PEM private key of --tls-cert (unencrypted)."),
                                          QStringLiteral("FILE"));
    const QCommandLineOption feedDelayOption(QStringLiteral("feed-delay"),
                                             QStringLiteral("The orders feed answers this many milliseconds late."),
                                             QStringLiteral("MS"), QStringLiteral("0"));
    const QCommandLineOption eventStreamOption(
        QStringLiteral("event-stream"),
        QStringLiteral("Announce an \"order.updated\" every MS milliseconds, as other tills and screens do (0 = none)."),
        QStringLiteral("MS"), QStringLiteral("0"));
    parser.addOptions({portOption, bindOption, seedOption, rushOption, noGeneratorOption, fixtureOption, branchOption,
                       noAdvertiseOption, adminTokenOption, tlsCertOption, tlsKeyOption, feedDelayOption,
                       eventStreamOption});
    parser.process(app);

    // Prints the message and hands back 2, so a failed check can report and leave main in one
    // return statement.
    auto fail = [](const QString &message) {
        std::fprintf(stderr, "kds-pos-sim: %s\n", qPrintable(message));
        return 2;
    };
    // Shared by the numeric conversions below; each one overwrites it, so it has to be tested
    // before the next conversion.
    bool ok = false;
    PosSimulatorOptions options;
    const uint port = parser.value(portOption).toUInt(&ok);
    // Tested while still a uint: cast to quint16 first, 65536 would wrap to 0 and quietly mean
    // "any free port".
    if (!ok || port > 65535)
        return fail(QStringLiteral("--port needs a number from 0 to 65535"));
    options.port = quint16(port);
    // setAddress parses literal addresses and looks nothing up, so a host name such as "localhost"
    // is refused here.
    if (!options.address.setAddress(parser.value(bindOption)))
        return fail(QStringLiteral("--bind needs an IP address"));
    options.seed = parser.value(seedOption).toUInt(&ok);
    if (!ok)
        return fail(QStringLiteral("--seed needs a whole number"));
    // Without --rush, rushRate keeps the default of PosSimulatorOptions and the check for a
    // positive rate is skipped.
    if (parser.isSet(rushOption)) {
        options.rushRate = parser.value(rushOption).toDouble(&ok);
        if (!ok || options.rushRate <= 0)
            return fail(QStringLiteral("--rush needs a rate above 0 (orders per minute)"));
    }
    options.generator = !parser.isSet(noGeneratorOption);
    options.fixturePath = parser.value(fixtureOption);
    options.branchId = parser.value(branchOption);
    options.advertise = !parser.isSet(noAdvertiseOption);
    if (parser.isSet(adminTokenOption)) {
        // From a file, so the token shows neither in the process list nor in a shell history.
        QFile file(parser.value(adminTokenOption));
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("--admin-token-file: cannot read %1: %2").arg(file.fileName(), file.errorString()));
        // Only the first line is read, and trimming removes its line ending, which would otherwise
        // become part of the token and make every comparison fail.
        options.adminToken = QString::fromUtf8(file.readLine()).trimmed();
        // An empty token means "no token set" to the simulator, so a blank first line has to stop
        // the program instead of passing as if the option were absent.
        if (options.adminToken.isEmpty())
            return fail(QStringLiteral("--admin-token-file: the first line of %1 is empty").arg(file.fileName()));
    }
    // True when exactly one of the two was given; both or neither pass.
    if (parser.isSet(tlsCertOption) != parser.isSet(tlsKeyOption))
        return fail(QStringLiteral("--tls-cert and --tls-key go together"));
    if (parser.isSet(tlsCertOption)) {
        QString tlsError;
        // Certificate and key are loaded into the options now, so a bad file is reported before
        // the simulator exists.
        if (!options.loadTls(parser.value(tlsCertOption), parser.value(tlsKeyOption), &tlsError))
            return fail(tlsError);
    }

    const uint feedDelayMs = parser.value(feedDelayOption).toUInt(&ok);
    // The upper bound is one hour, which also keeps the value well inside int for the cast further
    // down.
    if (!ok || feedDelayMs > 3'600'000)
        return fail(QStringLiteral("--feed-delay needs milliseconds from 0 to 3600000"));
    const uint eventStreamMs = parser.value(eventStreamOption).toUInt(&ok);
    if (!ok || eventStreamMs > 3'600'000)
        return fail(QStringLiteral("--event-stream needs milliseconds from 0 to 3600000"));

    // The options must be complete by now, since the simulator takes them by value and later
    // changes to this object would not reach it.
    PosSimulator simulator(options);
    // Set before start(), so the first feed request that arrives is already delayed.
    simulator.setFeedDelay(int(feedDelayMs));
    simulator.setEventStream(int(eventStreamMs));
    QString error;
    // A false return has filled in error, for instance when the port is already taken.
    if (!simulator.start(&error))
        return fail(error);
    // Logs the base URL rather than the option, because with --port 0 the real port is known only
    // after start().
    qCInfo(lcPosSim).noquote() << "Listening on" << simulator.baseUrl();

    // A polite end on Ctrl+C or a kill, so the DNS-SD record is withdrawn.
    for (int sig : {SIGINT, SIGTERM})
        std::signal(sig, [](int) { QCoreApplication::quit(); });
    return app.exec();
}
