#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

class BoardProcess;
class QCoreApplication;

// What every measuring program does around its measurement: the options
// they share (--seconds and --board) beside its own, the debug log
// silenced, the virtual board started, failures named with the program,
// and one verdict line at the end, "<word> passed" or "<WORD> FAILED".
class BenchProgram
{
public:
    // name: the program, for messages ("qx57rv-soak"); word: what the
    // verdict line names ("soak").
    BenchProgram(const QString &name, const QString &word, double defaultSeconds);

    // Parses the command line with the program's own options and silences
    // the debug log, which would disturb the figures.
    void parse(const QCoreApplication &app, const QList<QCommandLineOption> &own = {});
    double seconds() const { return parser.value(QStringLiteral("seconds")).toDouble(); }
    // The qx57rv-board program to start.
    QString board() const { return parser.value(QStringLiteral("board")); }
    QString value(const QString &option) const { return parser.value(option); }
    bool isSet(const QString &option) const { return parser.isSet(option); }

    // Starts the board; false, with the reason printed, if it did not start.
    bool startBoard(BoardProcess &board, const QStringList &arguments = {}) const;
    // Prints "<name>: <why>" to standard error; the exit status 1.
    int fail(const QString &why) const;
    // Prints the verdict line; the exit status: 0, or `failStatus`.
    int verdict(bool passed, int failStatus) const;

private:
    QString name;
    QString word;
    QString defaultSeconds;
    QCommandLineParser parser;
};
