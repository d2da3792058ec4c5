#pragma once

#include "device/board.h"
#include "device/boarddiff.h"
#include "device/boardfile.h"
#include "protocol/outcome.h"

#include <QList>
#include <QStringList>
#include <functional>

class ModbusMaster;

// Writes the differences of a reviewed board-file comparison and checks
// every written value by reading the board back. Its writes carry their own
// values and go out whatever tab is shown: what the pages staged and the tab
// the user looks at are never touched. It checks that the board is still the
// one that was read (its serial number) before the first write and in the
// read-back, and stops at the first write the board does not take, or when
// the port closed and opened again meanwhile; then nothing of it stays
// queued. Runs in the master's thread while the tick thread drives the
// engine.
class BoardRestorer
{
public:
    struct Result
    {
        QStringList written;     // written, read back and found right
        QStringList notWritten;  // to be written, but not taken by the board
        QStringList notVerified; // sent to the board, but not read back
        QStringList refused;     // "name: why" for differences no restore may write
        QStringList kept;        // "name: kept (why)" for values that stay the board's own
        QStringList mismatches;  // "name: on board X, in file Y" after the read-back
        QString stopped;         // why the restore stopped before its end, if it did
        bool readFailed = false; // the read-back did not get every value
        bool portReopened = false;
        // It stopped at a write the board answered with an exception.
        bool refusedByBoard = false;
        bool ok() const
        {
            return mismatches.isEmpty() && notWritten.isEmpty() && notVerified.isEmpty() &&
                   stopped.isEmpty() && !readFailed;
        }
    };

    BoardRestorer(ModbusMaster &master, int timeoutMs) : master(master), timeoutMs(timeoutMs) {}

    // rows: BoardDiff::compare of the board as just read against `file`.
    Result restore(const QList<BoardDiff::Row> &rows, const BoardFile &file);

    // Told before each write of a restore (the values it carries, the
    // writes done, their number) and before the read-back (no values).
    std::function<void(const QStringList &names, int done, int total)> progress;

private:
    // One block write or guarded sequence of the restore: the values it
    // carries and the Board's typed write of them.
    struct Step
    {
        QStringList names;
        std::function<Outcome(Board &board)> write;
    };
    QList<Step> plan(const QList<BoardDiff::Row> &rows, int runningModeFlag) const;
    // Sends one step and waits for the board's answers; an empty text when
    // every write was answered, otherwise why the restore stops.
    QString send(const Step &step, Outcome *failed);
    // Why the restore may not go on (another board, a reopened port, a
    // closed connection), or an empty text.
    QString lineChanged() const;
    bool readIdentity(quint32 *serial, int *runningModeFlag);
    void tellProgress(const QStringList &names, int done, int total) const
    {
        if (progress)
            progress(names, done, total);
    }
    struct Sent
    {
        QStringList acknowledged; // the board answered the write
        QStringList unanswered;   // sent, but the answer never came
        bool mayHaveReached(const QString &name) const
        {
            return acknowledged.contains(name) || unanswered.contains(name);
        }
    };
    void verify(const QList<BoardDiff::Row> &rows, const BoardFile &file, const Sent &sent,
                Result *result);

    ModbusMaster &master;
    int timeoutMs;
    // The connection the restore started on.
    Board::Epoch started;
};
