#pragma once

#include "device/boarddiff.h"
#include "device/boardfile.h"

#include <QStringList>

class ModbusMaster;

// Writes the differences of a reviewed board-file comparison through the
// master's own save operations and guarded sequences, reads the board back
// and checks every written value. Runs in the master's thread while the
// tick thread drives the engine; switches the master's tab for the block
// writes that belong to one and puts the caller's tab back.
class BoardRestorer
{
public:
    struct Result
    {
        QStringList written;    // names whose write went out and read back right
        QStringList refused;    // "name: why" for differences no restore may write
        QStringList mismatches; // "name: on board X, in file Y" after the read-back
        bool readFailed = false;
        bool ok() const { return mismatches.isEmpty() && !readFailed; }
    };

    BoardRestorer(ModbusMaster &master, int timeoutMs) : master(master), timeoutMs(timeoutMs) {}

    // rows: BoardDiff::compare of the board as just read against `file`.
    Result restore(const QList<BoardDiff::Row> &rows, const BoardFile &file);

private:
    bool writeCommBlock(const QList<BoardDiff::Row> &rows);
    bool writeSettingsBlocks(const QList<BoardDiff::Row> &rows);
    bool writeRegistration(const QList<BoardDiff::Row> &rows);
    void verify(const QList<BoardDiff::Row> &rows, const BoardFile &file, Result *result);

    ModbusMaster &master;
    int timeoutMs;
    // What the master's saves refused while the restore ran.
    QStringList saveRefusals;
};
