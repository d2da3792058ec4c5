#pragma once

#include "protocol/fsm.h"

#include <QVector>

class FSMState;
class ModbusRequest;
class PollingMaster;

// The ticks ahead of a polling master that would do nothing but count: the
// scan wait and guard time before a request, entries of other tabs stepped
// over one a tick, a reply's time-out running down. Made from the master's
// state and its inputs as they are now (tab, queue, jump, received bytes,
// reopened port), it holds the state after each such tick, so the tick
// thread can sleep through them and later put the master where those ticks
// would have left it, whatever came from outside since. Whoever is about to
// change the master's own state (Connect, Disconnect) passes the ticks due
// first, so they are not lost; a plan the master no longer matches is
// dropped.
class QuietPlan
{
public:
    // Longest plan: about eight seconds of ticks.
    static constexpr int MaxTicks = 256;

    // Plans from the master's present state, the first tick due at
    // `first`, the others `apart`; caller holds requestLock.
    int make(PollingMaster &m, FSM::Clock::time_point first, FSM::Clock::duration apart);
    // Puts the master where the planned ticks due by `now` leave it, if
    // nothing but those ticks has moved it since the plan was made; caller
    // holds requestLock. Returns how many of the plan have been passed.
    int pass(PollingMaster &m, FSM::Clock::time_point now);

private:
    // What a tick changes in the master.
    struct Step
    {
        int pollIndex = 0;
        ModbusRequest *request = nullptr;
        bool entering = false; // the idle state is entered at the next tick
        bool entered = false;  // the idle state was entered on the way
        int scan = 0;
        int guard = 0;
        int timeout = 0;
        bool operator==(const Step &o) const;
    };

    static Step capture(const PollingMaster &m);
    void planWaiting(const PollingMaster &m);
    static bool hasInput(PollingMaster &m);
    void planIdle(const PollingMaster &m);
    static bool enterIdle(const PollingMaster &m, Step &s, int tabs);

    bool matches(const PollingMaster &m) const;
    void apply(PollingMaster &m, const Step &s) const;

    Step start;
    const FSMState *state = nullptr;
    unsigned connection = 0;
    FSM::Clock::time_point firstTick;
    FSM::Clock::duration spacing{std::chrono::microseconds(FSM::TickMicroseconds)};
    QVector<Step> steps;
    int passed = 0;
};
