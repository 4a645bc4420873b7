/*
 * Turns the program's arguments into one decision and carries it out on text streams. parse()
 * settles the action, the preference file, the report options or an error text, and the object it
 * returns is then only read. answer() acts on that decision: an exit code ends the run, an empty
 * result lets the display start. The display's start then goes through claimPreferences(), which
 * takes the same PreferenceFileLock on the preference file as a reset does, so the two exclude
 * each other.
 */
#include "CommandLine.h"

#include "core/storage/PreferenceFileLock.h"
#include "core/storage/PreferenceStore.h"
#include "features/history/data/KdsHistoryDatabase.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

#include <unistd.h>

namespace {

// Options every Qt GUI program takes (QGuiApplication consumes them later):
// accepted here so that "kds -platform eglfs" works as it always did.
const QStringList kQtValueOptions{
    QStringLiteral("platform"),   QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
    QStringLiteral("plugin"),     QStringLiteral("qmljsdebugger"),      QStringLiteral("qwindowgeometry"),
    QStringLiteral("geometry"),   QStringLiteral("qwindowicon"),        QStringLiteral("icon"),
    QStringLiteral("qwindowtitle"), QStringLiteral("title"),            QStringLiteral("display"),
    QStringLiteral("name"),       QStringLiteral("session"),            QStringLiteral("style"),
};
// Kept apart from the options above because the parser must know which ones take a value: listed
// there, "-sync --report" would swallow "--report" as the value of "sync".
const QStringList kQtFlagOptions{QStringLiteral("reverse"), QStringLiteral("nograb"), QStringLiteral("dograb"),
                                 QStringLiteral("sync")};

} // namespace

// Needs no application object, so the arguments can be judged before one exists. The program name
// stays in front, because QCommandLineParser::parse() skips the first entry.
QStringList CommandLine::argumentsOf(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// The checks run in order and the first one that decides returns. Unknown options and stray words
// come first, so "--help --bogus" is a mistake, while "--help --config /some/folder" shows the
// help, as the value of --config is not looked at by then.
CommandLine CommandLine::parse(const QStringList &arguments, const QString &defaultConfigPath, const QDate &today)
{
    CommandLine line;
    line.m_defaultConfigPath = defaultConfigPath;
    // Stands unless --config replaces it further down; the default is also kept on its own for
    // helpText().
    line.m_configPath = defaultConfigPath;

    QCommandLineParser parser;
    // Qt's own options are single-dash words ("-platform xcb").
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, {});
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, {});
    const QCommandLineOption config(QStringLiteral("config"), {}, QStringLiteral("FILE"));
    const QCommandLineOption reset(QStringLiteral("reset"), {});
    const QCommandLineOption report(QStringLiteral("report"), {});
    const QCommandLineOption from(QStringLiteral("from"), {}, QStringLiteral("DATE"));
    const QCommandLineOption to(QStringLiteral("to"), {}, QStringLiteral("DATE"));
    const QCommandLineOption format(QStringLiteral("format"), {}, QStringLiteral("FORMAT"));
    parser.addOptions({help, version, config, reset, report, from, to, format});
    for (const QString &name : kQtValueOptions)
        parser.addOption(QCommandLineOption(name, {}, QStringLiteral("VALUE")));
    for (const QString &name : kQtFlagOptions)
        parser.addOption(QCommandLineOption(name, {}));

    // Returns a copy of the line as filled so far, so a failure after --config still carries the
    // chosen path.
    auto fail = [&line](const QString &error) {
        line.m_action = Action::Fail;
        line.m_error = error;
        return line;
    };
    // parse() rather than process(): process() would print and exit by itself, and the mistake
    // could not be answered through answer() with its own exit code.
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    // The program takes no bare words: "kds settings.json" is refused here instead of silently
    // opening with the default file.
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().constFirst()));
    if (parser.isSet(help)) {
        line.m_action = Action::ShowHelp;
        return line;
    }
    if (parser.isSet(version)) {
        line.m_action = Action::ShowVersion;
        return line;
    }
    if (parser.isSet(config)) {
        const QString given = parser.value(config);
        // Trimmed for this test only, which catches "--config=" and a value of blanks. The path
        // itself is used as typed.
        if (given.trimmed().isEmpty())
            return fail(QStringLiteral("--config needs the name of a preference file"));
        const QFileInfo file(given);
        // The store moves an unreadable file aside: a folder must never get there.
        if (file.isDir())
            return fail(QStringLiteral("--config %1 is a folder; give a file in it, e.g. %2")
                            .arg(given, QDir(file.absoluteFilePath()).filePath(QStringLiteral("preferences.json"))));
        // Resolved against the working directory of this moment: "a.json" given in /srv/kds
        // becomes /srv/kds/a.json. The lock, the history path and the messages then name one file
        // even if the directory changes later. The file need not exist.
        line.m_configPath = file.absoluteFilePath();
    }
    if (!parser.isSet(report)) {
        // Without --report these would have no effect, so "kds --from today" is refused rather
        // than opening the display.
        for (const QCommandLineOption *only : {&from, &to, &format})
            if (parser.isSet(*only))
                return fail(QStringLiteral("--%1 belongs to --report").arg(only->names().constFirst()));
        line.m_action = parser.isSet(reset) ? Action::ResetPreferences : Action::RunDisplay;
        return line;
    }
    if (parser.isSet(reset))
        return fail(QStringLiteral("--report and --reset do not go together"));
    // Each option is paired with the address of its field in the result, so assigning through
    // `day` fills the report options directly. An option that was not given leaves its field
    // untouched.
    for (const auto &[option, day] : {std::pair{&from, &line.m_report.from}, std::pair{&to, &line.m_report.to}}) {
        if (!parser.isSet(*option))
            continue;
        const QString given = parser.value(*option);
        *day = KdsHistoryReport::parseDay(given, today);
        if (!*day)
            return fail(QStringLiteral("--%1 '%2' is not a date; give YYYY-MM-DD (e.g. %3), today or yesterday")
                            .arg(option->names().constFirst(), given, today.toString(Qt::ISODate)));
    }
    // Compared only when both ends are given. Equal days pass, as the last day is included and
    // they make a one-day report. Words are already dates here, so "--from today --to yesterday"
    // is caught too.
    if (line.m_report.from && line.m_report.to && *line.m_report.from > *line.m_report.to)
        return fail(QStringLiteral("--from %1 is after --to %2")
                        .arg(line.m_report.from->toString(Qt::ISODate), line.m_report.to->toString(Qt::ISODate)));
    if (parser.isSet(format)) {
        const std::optional<KdsHistoryReport::Format> chosen = KdsHistoryReport::parseFormat(parser.value(format));
        if (!chosen)
            return fail(QStringLiteral("--format '%1' is not known; give csv or json").arg(parser.value(format)));
        // Without --format the default held by the report options stays.
        line.m_report.format = *chosen;
    }
    line.m_action = Action::Report;
    return line;
}

// Derived from the preference file in use, so --config moves the history along with the settings.
QString CommandLine::historyPath() const
{
    return KdsHistoryDatabase::pathFor(m_configPath);
}

// KDS_APP_VERSION must expand to a string literal, since QStringLiteral builds its text at compile
// time.
QString CommandLine::versionText()
{
    return QStringLiteral("kds %1\n").arg(QStringLiteral(KDS_APP_VERSION));
}

// Shows the default paths even when --config is given. Both go into one arg() call, which replaces
// %1 and %2 in a single pass: a path that itself contains "%2" is not substituted again. The exit
// code 3 in the text has to stay equal to kFileInUse.
QString CommandLine::helpText() const
{
    return QStringLiteral(
               "Usage: kds [--config FILE] [--reset]\n"
               "       kds --report [--from DATE] [--to DATE] [--format csv|json] [--config FILE]\n"
               "Kitchen display: shows the live tickets of a restaurant's kitchen stations,\n"
               "served by the venue's POS server on the local network.\n"
               "\n"
               "  --config FILE  keep this display's settings in FILE instead of\n"
               "                 %1\n"
               "                 (one file per display when one PC drives two screens)\n"
               "  --reset        move the settings file aside, after asking, so the display\n"
               "                 starts as on first install (refused while it runs)\n"
               "  --report       print the speed-of-service history of this display, one\n"
               "                 row per ticket, times in ISO 8601; works while it runs\n"
               "                 (history in %2)\n"
               "  --from DATE    the report's first day (YYYY-MM-DD, today or yesterday)\n"
               "  --to DATE      the report's last day, included\n"
               "  --format F     csv (the default) or json\n"
               "  -h, --help     show this help and exit\n"
               "  -v, --version  show the version and exit\n"
               "\n"
               "Without options the display opens with the settings in the file above.\n"
               "One display runs per settings file: a second one, or a reset, while it\n"
               "runs says so on standard error and exits with code 3.\n"
               "Qt's own options, such as -platform NAME, are passed on to Qt.\n"
               "The log goes to standard output, one line per event.\n")
        .arg(m_defaultConfigPath, KdsHistoryDatabase::pathFor(m_defaultConfigPath));
}

std::optional<int> CommandLine::answer(QTextStream &in, QTextStream &out, QTextStream &err, bool echoInput) const
{
    switch (m_action) {
    case Action::RunDisplay:
        return std::nullopt;
    case Action::ShowHelp:
        out << helpText();
        return 0;
    case Action::ShowVersion:
        out << versionText();
        return 0;
    case Action::ResetPreferences:
        return reset(in, out, err, echoInput);
    case Action::Report:
        return KdsHistoryReport::run(historyPath(), m_report, out, err);
    // Mistakes go to `err`, so a redirected report file does not collect them.
    case Action::Fail:
        err << "kds: " << m_error << "\n"
            << "Try 'kds --help' for the options.\n";
        return kUsageError;
    }
    // The switch names each action and has no default, so a compiler can warn when a new one is
    // added without an answer.
    return std::nullopt;
}

// The lock belongs to the caller, which has to keep it alive for as long as the display uses the
// file.
std::optional<int> CommandLine::claimPreferences(PreferenceFileLock &lock, QTextStream &err) const
{
    if (lock.take() != PreferenceFileLock::Outcome::HeldElsewhere)
        return std::nullopt;
    err << "kds: another display already runs with the settings in " << m_configPath << " (" << lock.holder()
        << "); this one leaves it alone and stops.\n"
           "Stop that one first (systemctl --user stop tarlon-kds), or give this one a file of its own\n"
           "with --config FILE.\n";
    // The stream buffers, so the reason is pushed out before the caller acts on the exit code.
    err.flush();
    return kFileInUse;
}

std::optional<int> CommandLine::answerOnTerminal() const
{
    QTextStream in(stdin);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // Echo is wanted exactly when standard input is no terminal, as in "echo y | kds --reset". The
    // three streams are locals, and their destructors flush what is left once the answer is known.
    return answer(in, out, err, !isatty(STDIN_FILENO));
}

// Looks for the file, takes the lock, asks, then moves: nothing is changed before a clear yes.
// Gives 0 when the file was moved or there was none, 1 when the user declined or the move failed,
// and kFileInUse when a display holds the file.
int CommandLine::reset(QTextStream &in, QTextStream &out, QTextStream &err, bool echoInput) const
{
    if (!QFileInfo::exists(m_configPath)) {
        out << "kds: no settings file at " << m_configPath << "; nothing to reset\n";
        return 0;
    }
    // Held until the file is moved aside, so no display starts on it meanwhile.
    PreferenceFileLock lock(m_configPath);
    if (lock.take() == PreferenceFileLock::Outcome::HeldElsewhere) {
        err << "kds: a display runs with the settings in " << m_configPath << " (" << lock.holder()
            << "); not reset, nothing changed.\n"
               "Stop it first (systemctl --user stop tarlon-kds), reset, then start it again.\n";
        return kFileInUse;
    }
    out << "Reset the display whose settings are in " << m_configPath
        << "?\nIt forgets its server, stations, signed-in cook, device id and display\n"
           "settings, and starts as on first install. The file is renamed, and kept\n"
           "beside the new one for inspection.\n"
           "Reset? [y/N] ";
    // The question ends without a line break and the stream buffers: unflushed, the program would
    // wait for a reply to a question nobody sees.
    out.flush();
    // At the end of input this is a null string, which counts as no: "kds --reset < /dev/null"
    // changes nothing and returns 1.
    const QString typed = in.readLine();
    // Input from a pipe is not echoed by a terminal: show it, so the
    // transcript reads as a dialogue.
    if (echoInput)
        out << typed << "\n";
    // " YES " becomes "yes" and is accepted; a bare Enter is the capital N of the prompt.
    const QString reply = typed.trimmed().toLower();
    if (reply != QLatin1String("y") && reply != QLatin1String("yes")) {
        err << "kds: not reset; nothing changed\n";
        return 1;
    }
    QString error;
    // An empty path means the move failed, with the reason in `error`; otherwise it is the file's
    // new name, shown to the user.
    const QString aside = PreferenceStore::moveAside(m_configPath, QStringLiteral("reset"), &error);
    if (aside.isEmpty()) {
        err << "kds: cannot move " << m_configPath << " aside: " << error << "\n";
        return 1;
    }
    out << "kds: settings moved to " << aside << "; the display starts as on first install\n";
    return 0;
}
