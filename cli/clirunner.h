#pragma once

#include "app/timer.h"
#include "cli/clioptions.h"
#include "device/boarddiff.h"
#include "device/boardrestorer.h"
#include "device/modbusmaster.h"

#include <QByteArray>
#include <QString>
#include <QTextStream>

// Runs one command of qx57rv-cli with its own master and tick thread: the
// same engine, poll list and write operations the window uses, without
// widgets.
class CliRunner
{
public:
    // passwordDigest: hex SHA-256 of the password that unlocks writes; the
    // program passes the compiled-in one. Values go to `out`, messages to
    // `err`.
    CliRunner(const CliOptions &options, const QByteArray &passwordDigest, QTextStream &out,
              QTextStream &err);
    ~CliRunner();
    CliRunner(const CliRunner &) = delete;
    CliRunner &operator=(const CliRunner &) = delete;

    // The exit code (CliOptions::ExitCode, or Interruption::ExitCode).
    int run();
    // SIGINT or SIGTERM: ends the command under way.
    void interrupt();

private:
    int runCommand();
    // Sets the line and connects; false (and says why) if the port fails.
    bool connectBoard(int slave, unsigned baudRate, const QString &parity);
    int scan();
    int read();
    int save();
    int restore();
    int registerBoard();
    // Ok when the password is granted; otherwise says why and gives the
    // exit code.
    int checkPassword();
    int readTimeout(int blocks) const;
    // Time to read, or write and read back, every block of the board.
    int wholeBoardTimeout() const;
    // Connects and reads every block of the board into `board`; Ok, or the
    // exit code of what failed, said on the error stream.
    int connectAndReadAll(BoardValues *board);
    void printRows(const QList<BoardDiff::Row> &rows);
    // Every value of a restore by what became of it, on the error stream.
    void report(const BoardRestorer::Result &result);

    const CliOptions &options;
    QByteArray passwordDigest;
    QTextStream &out;
    QTextStream &err;
    ModbusMaster master;
    Timer timer{&master};
    QString portFailure;
    bool portOpen = false;
    bool interrupted = false;
};
