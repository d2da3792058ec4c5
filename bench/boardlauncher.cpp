/*
 * Runs the board as a child process: start() returns true only once the board has announced itself
 * on standard output, and stop() accepts only a normal end with code 0. The destructor stops a
 * board that is still running, including one whose start() timed out.
 */
#include "boardlauncher.h"

#include <csignal>
#include <sys/types.h>

namespace {

constexpr int startTimeoutMs = 20000;
constexpr int stopTimeoutMs = 20000;

} // namespace

BoardLauncher::BoardLauncher(const QString &program) : program(program) {}

BoardLauncher::~BoardLauncher()
{
    if (isRunning())
        stop();
}

bool BoardLauncher::start(const QString &link, const QStringList &extraArguments,
                          const QString &logFile, QString *error)
{
    if (logFile.isEmpty())
        process.setStandardErrorFile(QProcess::nullDevice());
    else
        process.setStandardErrorFile(logFile);
    process.start(program, QStringList{"--link", link} + extraArguments);
    if (!process.waitForStarted(startTimeoutMs)) {
        *error = program + ": " + process.errorString();
        return false;
    }
    QByteArray out;
    // The announcement may arrive in pieces, so the output is collected and searched as a whole.
    // The timeout applies to each wait, not to their sum.
    while (!out.contains("ready on")) {
        if (!process.waitForReadyRead(startTimeoutMs)) {
            *error = "the board did not get ready: " + QString::fromLocal8Bit(out);
            return false;
        }
        out += process.readAllStandardOutput();
    }
    return true;
}

bool BoardLauncher::stop()
{
    if (!isRunning())
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    // A board that outlasts SIGTERM is killed and counts as failed; the second wait lets it
    // finish.
    if (!process.waitForFinished(stopTimeoutMs)) {
        process.kill();
        process.waitForFinished(stopTimeoutMs);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
