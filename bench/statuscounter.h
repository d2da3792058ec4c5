#pragma once

#include "protocol/outcome.h"

#include <QObject>

#include <atomic>

class ModbusMaster;

// Counts the transactions' outcomes as the engine reports them, in the tick
// thread, without keeping them: good reads and everything else, and the time
// of the latest good read.
class StatusCounter : public QObject
{
    Q_OBJECT
public:
    explicit StatusCounter(ModbusMaster &master);

    long readsOk() const { return ok.load(); }
    long failures() const { return failed.load(); }
    // Monotonic time (WireTap::nowNs) of the latest good read; 0 before any.
    qint64 lastReadOkNs() const { return lastOk.load(); }

private:
    void take(const Outcome &outcome, int function);

    std::atomic<long> ok{0};
    std::atomic<long> failed{0};
    std::atomic<qint64> lastOk{0};
};
