#pragma once

#include "protocol/framerecord.h"

#include <QString>
#include <QtGlobal>

// What the bus monitor counts for wiring work: requests that reached the
// line and what came back for them. A failed reply is told apart by its own
// bytes, not by the words the engine put beside it: a frame whose CRC does
// not match was spoiled on the line; one with the exception bit set is the
// board refusing; any other whole frame that was refused (wrong slave,
// function, echo or length) belongs to no request of ours: a late reply to
// an earlier request or bytes from elsewhere on the bus.
class BusCounters
{
public:
    enum Kind { Request, Reply, Timeout, CrcError, Exception, Stray, Uncounted };

    static Kind classify(const FrameRecord &frame);

    void count(const FrameRecord &frame);
    void reset() { *this = BusCounters(); }
    qint64 of(Kind kind) const { return counts[kind]; }
    // One line for the monitor: "Requests 3, replies 2, ...".
    QString text() const;

private:
    qint64 counts[Uncounted + 1] = {};
};
