#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <csignal>

// qx57rv-board running on a pseudo-terminal link in a temporary directory.
// The process is always ended by the test that started it: stop() with a
// signal, or a kill when the helper goes out of scope.
class BoardProcess
{
public:
    BoardProcess();
    ~BoardProcess();
    BoardProcess(const BoardProcess &) = delete;
    BoardProcess &operator=(const BoardProcess &) = delete;

    // Starts the board with --link and the extra arguments and waits for its
    // ready line. False if it exited or never got ready.
    bool start(const QStringList &extraArguments = {});
    // Sends the signal and waits for the exit; the exit code, or -1 if it
    // crashed or had to be killed.
    int stop(int signal = SIGTERM);
    // Runs the board to completion with exactly these arguments (for command
    // lines that make it exit); the exit code, or -1.
    static int runToExit(const QStringList &arguments, QByteArray *errorOutput = nullptr);

    QString linkPath() const { return dir.filePath("ttyQX57"); }
    QString directory() const { return dir.path(); }
    QByteArray standardError();
    QByteArray standardOutput() const { return out; }

private:
    QTemporaryDir dir;
    QProcess process;
    QByteArray out;
    QByteArray err;
};
