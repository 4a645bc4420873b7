#pragma once

#include "features/history/data/KdsHistoryReport.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <optional>

class PreferenceFileLock;

// What the command line asks of this run. Help, version, reset and mistakes
// are answered on the terminal before any window or display connection
// exists, so they work over SSH and in scripts; without options the display
// starts with the default preference file, as it always has.
class CommandLine {
public:
    enum class Action { RunDisplay, ShowHelp, ShowVersion, ResetPreferences, Report, Fail };

    static constexpr int kUsageError = 2;
    // Another display runs with this preference file (the display's own
    // start, or a reset): nothing was touched.
    static constexpr int kFileInUse = 3;

    // `arguments` as the program got them, the program name first. `today`
    // is what "today" and "yesterday" of the report count from.
    static CommandLine parse(const QStringList &arguments, const QString &defaultConfigPath,
                             const QDate &today = QDate::currentDate());
    static QStringList argumentsOf(int argc, char *argv[]);

    Action action() const { return m_action; }
    // Absolute path of the preference file this run uses.
    QString configPath() const { return m_configPath; }
    QString error() const { return m_error; }
    // What --report prints, and the history it reads: the one of the preference file.
    const KdsHistoryReport::Options &reportOptions() const { return m_report; }
    QString historyPath() const;

    // Everything but RunDisplay is answered here: the exit code, or nothing
    // when the display is to start. The reset asks on `in` first, and writes
    // the reply back when no terminal showed it.
    std::optional<int> answer(QTextStream &in, QTextStream &out, QTextStream &err, bool echoInput = false) const;
    // The same on the process's own standard streams.
    std::optional<int> answerOnTerminal() const;
    // The display's claim on its preference file, made before the file is
    // read and before any window exists: nothing when it may go on (holding
    // `lock`, or without it where no lock can be made at all), else the exit
    // code, with the reason on `err`.
    std::optional<int> claimPreferences(PreferenceFileLock &lock, QTextStream &err) const;

    QString helpText() const;
    static QString versionText();

private:
    int reset(QTextStream &in, QTextStream &out, QTextStream &err, bool echoInput) const;

    Action m_action = Action::RunDisplay;
    QString m_configPath;
    QString m_defaultConfigPath;
    QString m_error;
    KdsHistoryReport::Options m_report;
};
