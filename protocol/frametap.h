#pragma once

#include "protocol/framerecord.h"

#include <QMutex>
#include <QString>
#include <QVector>
#include <atomic>
#include <deque>

// Where the engine leaves a record of every frame for the bus monitor. The
// engine side (sent, received, outcome) runs in the tick thread and only
// appends under a lock held for a push; the monitor takes everything at once
// from the GUI thread. The store is bounded: when the monitor falls behind,
// the oldest records go and are counted. Switched off, the engine side
// returns at once.
//
// A request sealed for the line is not yet on it. While a serial link is
// attached, a request is listed only once the link has written it, or as
// "not sent" with the reason when the link could not (port closed or lost,
// write failed); its reply is kept back until then. Without a link (a test
// driving the engine by hand) a request is listed as it is sealed.
class FrameTap
{
public:
    explicit FrameTap(int capacity = 10000);

    void setEnabled(bool on);
    bool isEnabled() const { return enabled; }

    // Tick thread. A request as it is sealed for the line.
    void sent(const unsigned char *bytes, int length);
    // Tick thread. The reply's bytes (or what came before the time-out);
    // kept back until the transaction's outcome is known.
    void received(const unsigned char *bytes, int length, bool timedOut);
    // Tick thread. The transaction's outcome: ok, or the error text.
    void outcome(bool ok, const QString &text);

    // A serial link starts or stops taking the sealed frames. A frame left
    // unwritten when the link stops never reached the line and is not listed.
    void setLinkAttached(bool attached);
    // Link thread, under the transmit queue's lock: the number of the last
    // request sealed, to be handed back to written() with its fate.
    unsigned lastSealed() const { return sealedCount.load(); }
    // Link thread. The request numbered `frame` was written to the line, or
    // was not, for `reason` ("port closed").
    void written(unsigned frame, bool ok, const QString &reason);

    // Any thread. Everything recorded since the last call, oldest first,
    // and how many records were dropped meanwhile.
    QVector<FrameRecord> take(qint64 *dropped);

private:
    enum class Line { Settled, Awaiting, Written, NotWritten };

    // Caller holds lock.
    void push(const FrameRecord &record);
    void pushNotSent(const QString &reason);
    void pushReply(const FrameRecord &record);

    const int capacity;
    std::atomic<bool> enabled{false};
    std::atomic<unsigned> sealedCount{0};
    // Tick thread only.
    FrameRecord reply;
    bool replyWaiting = false;
    // Shared, under lock.
    QMutex lock;
    bool linkAttached = false;
    FrameRecord request;
    unsigned requestNumber = 0;
    Line line = Line::Settled;
    FrameRecord heldReply;
    bool replyHeld = false;
    std::deque<FrameRecord> records;
    qint64 droppedCount = 0;
};
