#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <csignal>

// qx57rv-board running on a pseudo-terminal link, for the tests and the
// measurements alike. The link is made in a temporary directory of its own
// unless one is named. The process is always ended by whoever started it:
// stop() with a signal, or a kill when the helper goes out of scope.
class BoardProcess
{
public:
    explicit BoardProcess(const QString &program = QStringLiteral(QX57RV_BOARD_EXE));
    ~BoardProcess();
    BoardProcess(const BoardProcess &) = delete;
    BoardProcess &operator=(const BoardProcess &) = delete;

    // The link to make instead of the one in the temporary directory.
    void setLinkPath(const QString &path) { link = path; }
    // Standard error (the --verbose request log) goes to this file instead
    // of being kept in memory, so that a long run never blocks the board on
    // a full pipe; QProcess::nullDevice() throws it away.
    void setStandardErrorFile(const QString &path) { errorFile = path; }

    // Starts the board with --link and the extra arguments and waits for its
    // ready line. False if it exited or never got ready; errorString() says
    // why.
    bool start(const QStringList &extraArguments = {});
    // Sends the signal and waits for the exit; the exit code, or -1 if it
    // crashed or had to be killed.
    int stop(int signal = SIGTERM);
    bool isRunning() const { return process.state() != QProcess::NotRunning; }
    // For a test that freezes the board (SIGSTOP) as if it stopped answering.
    qint64 processId() const { return process.processId(); }
    // Runs the board to completion with exactly these arguments (for command
    // lines that make it exit); the exit code, or -1.
    static int runToExit(const QStringList &arguments, QByteArray *errorOutput = nullptr);

    QString linkPath() const { return link.isEmpty() ? dir.filePath("ttyQX57") : link; }
    QString directory() const { return dir.path(); }
    QString errorString() const { return failure; }
    QByteArray standardError();
    QByteArray standardOutput() const { return out; }

private:
    QString program;
    QString link;
    QString errorFile;
    QString failure;
    QTemporaryDir dir;
    QProcess process;
    QByteArray out;
    QByteArray err;
};
