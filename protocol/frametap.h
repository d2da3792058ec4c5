#pragma once

#include "protocol/framerecord.h"

#include <QMutex>
#include <QVector>
#include <atomic>
#include <deque>

// Where the engine leaves a record of every frame for the bus monitor. The
// engine side (sent, received, outcome) runs in the tick thread and only
// appends under a lock held for a push; the monitor takes everything at once
// from the GUI thread. The store is bounded: when the monitor falls behind,
// the oldest records go and are counted. Switched off, the engine side
// returns at once.
class FrameTap
{
public:
    explicit FrameTap(int capacity = 10000);

    void setEnabled(bool on) { enabled = on; }
    bool isEnabled() const { return enabled; }

    // Tick thread. A request as it goes out.
    void sent(const unsigned char *bytes, int length);
    // Tick thread. The reply's bytes (or what came before the time-out);
    // kept back until the transaction's outcome is known.
    void received(const unsigned char *bytes, int length, bool timedOut);
    // Tick thread. The transaction's outcome: ok, or the error text.
    void outcome(bool ok, const QString &text);

    // Any thread. Everything recorded since the last call, oldest first,
    // and how many records were dropped meanwhile.
    QVector<FrameRecord> take(qint64 *dropped);

private:
    void push(const FrameRecord &record);

    const int capacity;
    std::atomic<bool> enabled{false};
    // Tick thread only.
    FrameRecord request;
    FrameRecord reply;
    bool replyWaiting = false;
    // Shared.
    QMutex lock;
    std::deque<FrameRecord> records;
    qint64 droppedCount = 0;
};
