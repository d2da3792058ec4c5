/*
 * Frames a measurement: parse() comes first, as the option getters read the parser it fills, and
 * verdict() comes last. Failures go to standard error and the verdict to standard output; both
 * calls return an exit status for the caller to pass on.
 */
#include "benchprogram.h"

#include "support/boardprocess.h"
#include "support/debuglog.h"

#include <QCoreApplication>

#include <cstdio>

BenchProgram::BenchProgram(const QString &name, const QString &word, double defaultSeconds)
    : name(name), word(word), defaultSeconds(QString::number(defaultSeconds))
{
}

void BenchProgram::parse(const QCoreApplication &app, const QList<QCommandLineOption> &own)
{
    parser.addHelpOption();
    parser.addOptions({
        {"seconds", QStringLiteral("Length of the run (default %1).").arg(defaultSeconds), "s",
         defaultSeconds},
        {"board", "The qx57rv-board program.", "path", QStringLiteral(QX57RV_BOARD_EXE)},
    });
    parser.addOptions(own);
    // process() ends the program itself on --help or a bad option, so nothing after this line has
    // to deal with either.
    parser.process(app);
    DebugLog::silence();
}

bool BenchProgram::startBoard(BoardProcess &board, const QStringList &arguments) const
{
    if (board.start(arguments))
        return true;
    fail(board.errorString());
    return false;
}

int BenchProgram::fail(const QString &why) const
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(why));
    return 1;
}

int BenchProgram::verdict(bool passed, int failStatus) const
{
    std::printf("%s\n", qPrintable(passed ? word + " passed" : word.toUpper() + " FAILED"));
    return passed ? 0 : failStatus;
}
