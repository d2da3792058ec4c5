#pragma once

#include "app/startoptions.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

// The program's command line, read with QCommandLineParser: --help,
// --version, and the port, slave ID, baud rate and parity to start with,
// and whether to connect at once. Needs a QCoreApplication for the program
// name in the help text.
class CommandLine
{
    Q_DECLARE_TR_FUNCTIONS(CommandLine)
public:
    enum Outcome { Run, ShowText, Refuse };
    // Exit code of a command line that is refused: a usage error.
    static constexpr int UsageError = 2;

    // arguments: the program name first, as QCoreApplication::arguments().
    explicit CommandLine(const QStringList &arguments);

    Outcome outcome() const { return result; }
    // The help or version text (ShowText), or why the line was refused.
    QString text() const { return message; }
    int exitCode() const { return result == Refuse ? UsageError : 0; }
    StartOptions options() const { return start; }

private:
    void parse(const QStringList &arguments);
    bool refuse(const QString &why);
    bool readPort(const QString &value);
    bool readSlaveId(const QString &value);
    bool readBaudRate(const QString &value);
    bool readParity(const QString &value);

    Outcome result = Run;
    QString message;
    StartOptions start;
};
