#pragma once

#include "cli/clioptions.h"
#include "device/board.h"
#include "device/boarddiff.h"
#include "device/boardmap.h"
#include "device/boardrestorer.h"
#include "device/modbusmaster.h"
#include "device/recordstore.h"
#include "protocol/timer.h"

#include <QByteArray>
#include <QString>
#include <QTextStream>
#include <QVector>
#include <chrono>
#include <memory>

class BoardReader;
class QDateTime;
class QElapsedTimer;
class WriteRecord;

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

    // The engine's tick for the command line. After a reply the engine
    // needs two ticks before it can send again, and the line's silence
    // (1.75 ms to 2 ms at 19200 baud and above) is counted in whole ticks:
    // at half a millisecond that costs well under a millisecond per
    // transaction over the silence itself, where the window's 30.5 ms tick
    // cost two ticks and more. A shorter tick gains little: a sleeping
    // thread wakes some tenths of a millisecond late anyway, more so on a
    // busy machine, and ticks that only count are slept through, so the
    // short tick costs a few wake-ups per transaction, not 2000 a second.
    static constexpr std::chrono::microseconds Tick{500};

    // The exit code (CliOptions::ExitCode, or Interruption::ExitCode).
    int run();
    // SIGINT or SIGTERM: ends the command under way; from any thread.
    void interrupt();
    // The password was asked for already, once for several ports.
    void grantPassword() { passwordGranted = true; }

private:
    int runCommand();
    // Sets the line and connects; false (and says why) if the port fails.
    bool connectBoard(int slave, unsigned baudRate, const QString &parity);
    int scan();
    int read();
    // UsageError (and says the shortest) when --every is shorter than a
    // read can take on this line; Ok otherwise.
    int refuseInterval();
    static const QList<int> &measurementBlocks();
    // The values just read, in MeasurementChannels order.
    QVector<double> measurementValues();
    // Reads the blocks before `slot` (ms on `clock`); the row's status, and
    // its values when they were read.
    QString readSlot(const QElapsedTimer &clock, qint64 slot, QVector<double> *values);
    void waitForSlot(const QElapsedTimer &clock, qint64 slot);
    int save();
    int restore();
    int registerBoard();
    // Ok when the password is granted; otherwise says why and gives the
    // exit code.
    int checkPassword();
    // The production records: opened before anything goes to the board,
    // so that a write they cannot record is never made.
    bool openRecords();
    int listRecords();
    int recordedSave();
    // The serial number to register, by --serial, --next or from the
    // records; Ok or the exit code of what failed.
    int takeSerialNumber(WriteRecord &record, quint32 *serial);
    // Completes the record of a registration and the state of its number.
    int finishRegistration(WriteRecord &record, quint32 serial,
                           const BoardRestorer::Result &result);
    int recordsFailed(const QString &doing);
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
    // The engine's wait before each request.
    // How long before its slot a row's read must have ended: the read's own
    // wait notices an answer this late at the most.
    static constexpr int printMarginMs = 10;
    ModbusMaster master;
    Board board{master};
    Timer timer{&master};
    QString portFailure;
    bool portOpen = false;
    bool interrupted = false;
    bool passwordGranted = false;
    std::unique_ptr<RecordStore> records;
};
