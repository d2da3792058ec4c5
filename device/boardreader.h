#pragma once

#include "device/boardvalue.h"

#include <QList>
#include <functional>

class ModbusMaster;

// Reads register blocks of the connected board once, whatever tab is
// shown: each read is queued like a write, goes out once between the
// normal polls and leaves the poll list's schedule alone. It waits in the
// caller's thread, handling its events, so the master's signals still
// arrive.
class BoardReader
{
public:
    explicit BoardReader(ModbusMaster &master) : master(master) {}

    // Queues the reads at these poll indexes and waits until each has been
    // answered anew; a read that failed is queued again, up to two times.
    // False when one is still unanswered after timeoutMs.
    bool readBlocks(const QList<int> &readIndexes, int timeoutMs);
    // The same, telling a board that stopped answering (a read failed all
    // its tries, or three in a row failed) from one that ran out of time.
    enum Outcome { Answered, NotAnswered, OutOfTime };
    Outcome tryBlocks(const QList<int> &readIndexes, int timeoutMs);
    // Reads every block of a board file, each try a whole read of them
    // (up to WholeReadTries, each given timeoutMs, while the connection
    // stays open); the values, or none when no try got every block.
    BoardValues readAll(int timeoutMs);
    // The same, keeping every value whose block was answered in one of the
    // tries (from the last that answered it); `complete` tells whether one
    // try got every block.
    BoardValues readAllAnswered(int timeoutMs, bool *complete);
    // A machine that is busy with other work may hold a reply past its
    // time-out now and then: a whole read is tried again before a board is
    // taken for one that does not answer.
    static constexpr int WholeReadTries = 3;
    // Waits until no write is queued or marked; false after timeoutMs.
    bool waitForWrites(int timeoutMs);
    // Waits, handling events, until `done` holds or timeoutMs have passed;
    // `done` is asked every stepMs.
    static bool waitUntil(const std::function<bool()> &done, int timeoutMs, int stepMs = 5);

private:
    // Caller holds requestLock.
    void queueRead(int index);
    bool isQueued(int index) const;
    // Takes these reads out of the queue. Caller holds requestLock.
    void withdrawReads(const QList<int> &readIndexes);

    ModbusMaster &master;
};
