#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// qx57rv-board as a child process on a pseudo-terminal link. Its standard
// error (the --verbose request log) goes to a file, so that a long run never
// blocks the board on a full pipe.
class BoardLauncher
{
public:
    explicit BoardLauncher(const QString &program);
    ~BoardLauncher();
    BoardLauncher(const BoardLauncher &) = delete;
    BoardLauncher &operator=(const BoardLauncher &) = delete;

    // Starts the board on `link` with the extra arguments and waits for its
    // ready line. An empty logFile discards standard error.
    bool start(const QString &link, const QStringList &extraArguments, const QString &logFile,
               QString *error);
    // SIGTERM, then waits; true when the board ended by itself with code 0.
    bool stop();
    bool isRunning() const { return process.state() != QProcess::NotRunning; }

private:
    QString program;
    QProcess process;
};
