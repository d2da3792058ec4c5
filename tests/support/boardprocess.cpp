/*
 * Runs the board program as a child process and gathers its standard output in `out`, which also
 * serves as the ready signal: start() reads until the ready line is in it. stop() and runToExit()
 * reduce every ending to one number, the exit code or -1, but runToExit() uses a process of its
 * own and leaves the object's state alone.
 */
#include "support/boardprocess.h"

#include "support/waits.h"

#include <sys/types.h>

namespace {

constexpr int startTimeoutMs = Waits::EventMs;
constexpr int stopTimeoutMs = Waits::EventMs;

} // namespace

BoardProcess::BoardProcess(const QString &program) : program(program) {}

BoardProcess::~BoardProcess()
{
    if (isRunning()) {
        process.kill();
        process.waitForFinished(stopTimeoutMs);
    }
}

bool BoardProcess::start(const QStringList &extraArguments)
{
    if (!errorFile.isEmpty())
        process.setStandardErrorFile(errorFile);
    process.start(program, QStringList{"--link", linkPath()} + extraArguments);
    if (!process.waitForStarted(startTimeoutMs)) {
        failure = program + ": " + process.errorString();
        return false;
    }
    // Searches all output so far, so a ready line split across two reads is still found. The
    // time-out starts afresh with each read.
    while (!out.contains("ready on")) {
        if (!process.waitForReadyRead(startTimeoutMs)) {
            failure = "the board did not get ready: " + QString::fromLocal8Bit(out);
            return false;
        }
        out += process.readAllStandardOutput();
    }
    return true;
}

int BoardProcess::stop(int signal)
{
    // A process that has ended has process id 0, and kill() with 0 would signal the caller's own
    // process group.
    if (!isRunning())
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    ::kill(static_cast<pid_t>(process.processId()), signal);
    if (!process.waitForFinished(stopTimeoutMs)) {
        process.kill();
        process.waitForFinished(stopTimeoutMs);
        return -1;
    }
    out += process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

int BoardProcess::runToExit(const QStringList &arguments, QByteArray *errorOutput)
{
    QProcess board;
    board.start(QStringLiteral(QX57RV_BOARD_EXE), arguments);
    if (!board.waitForFinished(stopTimeoutMs)) {
        board.kill();
        board.waitForFinished(stopTimeoutMs);
        return -1;
    }
    if (errorOutput != nullptr)
        *errorOutput = board.readAllStandardError();
    return board.exitStatus() == QProcess::NormalExit ? board.exitCode() : -1;
}

QByteArray BoardProcess::standardError()
{
    // QProcess hands out each byte once, so the log is accumulated here and every call returns it
    // whole.
    err += process.readAllStandardError();
    return err;
}
