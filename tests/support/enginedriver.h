#pragma once

#include "protocol/fsm.h"

#include <QByteArray>
#include <QList>

class PollingMaster;
class RegisterImage;

// Drives a master's engine by hand, tick by tick, with no serial thread:
// frames are taken from txQueue and replies put into rxQueue by the test,
// so every timing is exact. Its clock moves one tick period (the master's
// own) per tick, so the engine's times (when a frame left, how long ago) are
// exact too.
class EngineDriver
{
public:
    explicit EngineDriver(PollingMaster &master);

    // Marks the master connected without opening a port.
    void connect();
    void tick(int count = 1);
    // Takes whatever frame is waiting in txQueue, as a link that puts it on
    // the line at once.
    QByteArray takeTx();
    void feed(const QByteArray &bytes);
    // The tick thread held up on a loaded machine: it planned its quiet
    // ticks and slept, `arriving` came in meanwhile, and it wakes `span`
    // later and passes the ticks due by then, as the tick thread does. The
    // next tick() is the first it runs after waking.
    void holdUp(FSM::Clock::duration span, const QByteArray &arriving = {});
    // Ticks until a frame is sealed (at most maxTicks); returns it, or an
    // empty array. ticksTaken receives the number of ticks run.
    QByteArray tickUntilSent(int maxTicks = 400, int *ticksTaken = nullptr);
    // Ticks until the engine is idle again (after a reply or an error).
    void tickUntilIdle(int maxTicks = 100);
    // Sends transactions and answers each from the image, until `count`
    // requests have gone out; returns the request frames in order.
    QList<QByteArray> serve(RegisterImage &image, int count);
    bool isIdle() const;

private:
    void step();

    PollingMaster &m;
    FSM::Clock::time_point now;
};
