#pragma once

#include <QList>
#include <QtGlobal>

// A write queued ahead of the poll cycle: the poll index of a write request
// and, for a single-register write, the value to send. A block write carries
// its own registers (or 32-bit values, or floats), so that whoever queued it sends
// exactly what it decided on, whatever a page has staged meanwhile.
struct PendingWrite
{
    PendingWrite() = default;
    PendingWrite(int index, int value, bool opensSequence = false, bool closesSequence = false)
        : index(index), value(value), opensSequence(opensSequence), closesSequence(closesSequence)
    {
    }

    int index = 0;
    int value = 0;
    // The first and the last write of a guarded sequence: the last one's
    // answer ends the sequence, whose outcome is then reported as a whole.
    bool opensSequence = false;
    bool closesSequence = false;
    // Values of a block write; empty for a single write or a read.
    QList<int> registers;
    QList<quint32> longs;
    QList<float> floats;
    // The first register of a write of part of its block (the reference of
    // one sensor); -1: where the request starts.
    int address = -1;
    // Names the operation that queued it (0: a page's own save), so that
    // the operation hears of each outcome and can take back what has not
    // gone out yet.
    quint64 ticket = 0;
    // Queued by an operation that stops at its first failure (a restore, a
    // station's registration): once a step of it fails no later step goes
    // out but the closing write, and that only when the opening one may
    // have unlocked the board. A page's sequence runs to its end.
    bool stopsAtFirstFailure = false;
};
