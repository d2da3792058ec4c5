#pragma once

#include "protocol/fsmstate.h"

#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

// A table-driven state machine advanced by an external clock, not by events.
// Ids run from 1 to MaxStates; entry 0 of the table is never used.
class FSM : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxStates = 9;
    // The window's tick period, every machine's until told otherwise. The
    // window's wire behaviour (its scan wait, time-outs and guard times in
    // whole ticks) was settled at this period and stays with it.
    static constexpr unsigned long TickMicroseconds = 30516;

    using Clock = std::chrono::steady_clock;

    FSM();

    // The tick period: the clock ticks at it, and microsecond settings turn
    // into tick counts by it, so the two can never disagree. Set before the
    // clock starts and before the settings are turned into ticks.
    std::chrono::microseconds tickPeriod() const
    {
        return std::chrono::microseconds(tickUs.load());
    }
    void setTickPeriod(std::chrono::microseconds period);
    // Whole ticks that fit in `span` (a pace: a scan wait rounded down keeps
    // its rhythm), and ticks that last at least `span` (a wait that must not
    // end early: rounded up). Neither is ever below zero.
    int wholeTicksIn(std::chrono::microseconds span) const;
    int ticksLasting(Clock::duration span) const;

    // Registers a state under its id; an initial state becomes current at
    // once, without its onEnter().
    void addState(FSMState *state, bool initial);
    // Immediate change: onExit() of the old state, onEnter() of the new one
    // (currentState still the old one meanwhile), then the switch. Changing
    // to the current state runs both handlers again.
    void setState(int id);
    // Deferred change, applied at the start of the next tick(); a later
    // request replaces an earlier one.
    void requestState(int id);
    // One step: apply a requested change, then run the current handler.
    // `at` is the moment the tick stands for: now, for the tick thread.
    void tick() { tick(Clock::now()); }
    void tick(Clock::time_point at);

    // Whether a tick can do anything now. A machine with nothing to do lets
    // its clock sleep in waitForWork until wake() is called.
    virtual bool wantsTicks() const { return true; }
    // Blocks until the machine wants ticks or `stop` is set; both are
    // followed by a call to wake().
    void waitForWork(const std::atomic<bool> &stop);
    // Called after whatever makes wantsTicks() true, or to end a wait; and
    // after anything from outside the clock's thread that a tick may act
    // on, so that a clock skipping quiet ticks plans again.
    void wake();

    // Ticks ahead, the first due at `firstTick` and the rest `spacing`
    // apart, that would only count down if nothing came from outside
    // meanwhile: the clock may sleep through them. The plan is kept for
    // passQuietTicks.
    virtual int planQuietTicks(Clock::time_point firstTick, Clock::duration spacing)
    {
        Q_UNUSED(firstTick)
        Q_UNUSED(spacing)
        return 0;
    }
    // Has the machine go through the planned ticks due by `now`, as those
    // ticks would have; returns how many of the plan have been passed so
    // far (by this call or earlier ones).
    virtual int passQuietTicks(Clock::time_point now)
    {
        Q_UNUSED(now)
        return 0;
    }
    // How many times wake() has been called: taken before planning, so a
    // wake() between the plan and the wait is not lost.
    unsigned wakeCount();
    // Blocks until `deadline`, a wake() after `seenWakes` or `stop`; true
    // when woken before the deadline.
    bool waitForWake(Clock::time_point deadline, unsigned seenWakes, const std::atomic<bool> &stop);

    // Which state runs now (0: none yet), which change waits for the next
    // tick (0: none), and how many states are registered. For whoever
    // drives the machine in its own thread; the handlers change them.
    int currentStateId() const { return currentState != nullptr ? currentState->id : 0; }
    int requestedStateId() const { return nextState; }
    int registeredStates() const { return stateCount; }

protected:
    // The step itself; a machine whose state another thread also changes
    // runs it under that thread's lock.
    virtual void step();

    // The clock's thread only, but for the registration before it starts.
    // The moment of the tick under way, for handlers that weigh a time
    // against it.
    Clock::time_point tickTime;
    FSMState *currentState = nullptr;
    FSMState *states[MaxStates + 1] = {};
    int nextState = 0;
    int stateCount = 0;

private:
    // Read by the clock's thread, set by whoever owns the machine.
    std::atomic<long long> tickUs{static_cast<long long>(TickMicroseconds)};
    std::mutex workMutex;
    std::condition_variable workChanged;
    unsigned wakes = 0;
};
