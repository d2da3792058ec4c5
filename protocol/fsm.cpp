/*
 * Advances a set of registered states by outside ticks: a tick stores its moment, applies a change
 * requested earlier, then runs the current state's handler. Until some state is current, a tick
 * does nothing beyond storing its time. A mutex, a condition variable and a wake counter let the
 * clock's thread sleep until there is work, a deadline passes or wake() is called.
 */
#include "protocol/fsm.h"

#include "protocol/fsmstate.h"

#include <algorithm>

FSM::FSM() : QObject(nullptr) {}

// A period of zero would make every wait a spin and every count infinite.
void FSM::setTickPeriod(std::chrono::microseconds period)
{
    tickUs.store(std::max<long long>(period.count(), 1));
}

int FSM::wholeTicksIn(std::chrono::microseconds span) const
{
    if (span.count() <= 0)
        return 0;
    return static_cast<int>(span.count() / tickUs.load());
}

int FSM::ticksLasting(Clock::duration span) const
{
    // Both roundings go up: at the default tick of 30516 us, a span of 1750 us gives (1750 +
    // 30515) / 30516 = 1 tick, where wholeTicksIn() gives 0.
    const auto us = std::chrono::ceil<std::chrono::microseconds>(span).count();
    if (us <= 0)
        return 0;
    const long long tick = tickUs.load();
    return static_cast<int>((us + tick - 1) / tick);
}

void FSM::addState(FSMState *state, bool initial)
{
    if (state == nullptr || state->id < 1 || state->id > MaxStates)
        return;
    states[state->id] = state;
    ++stateCount;
    if (initial)
        currentState = state;
}

void FSM::setState(int id)
{
    if (stateCount == 0)
        return;
    FSMState *found = nullptr;
    for (int i = 1; i <= stateCount && i <= MaxStates; ++i) {
        if (states[i] != nullptr && states[i]->id == id) {
            found = states[i];
            break;
        }
    }
    if (found == nullptr)
        return;
    if (currentState != nullptr)
        currentState->onExit();
    found->onEnter();
    currentState = found;
}

void FSM::requestState(int id)
{
    nextState = id;
}

void FSM::tick(Clock::time_point at)
{
    tickTime = at;
    step();
}

void FSM::step()
{
    if (currentState == nullptr)
        return;
    if (nextState != 0) {
        // The change comes first, so the new state's process() already runs in this same tick.
        setState(nextState);
        nextState = 0;
    }
    currentState->process();
}

void FSM::waitForWork(const std::atomic<bool> &stop)
{
    std::unique_lock<std::mutex> lock(workMutex);
    workChanged.wait(lock, [this, &stop] { return stop.load() || wantsTicks(); });
}

// Taking the lock orders the change before the waiter's test of it, so no
// wake-up is lost between its test and its wait.
void FSM::wake()
{
    {
        const std::lock_guard<std::mutex> lock(workMutex);
        ++wakes;
    }
    workChanged.notify_all();
}

unsigned FSM::wakeCount()
{
    const std::lock_guard<std::mutex> lock(workMutex);
    return wakes;
}

bool FSM::waitForWake(Clock::time_point deadline, unsigned seenWakes, const std::atomic<bool> &stop)
{
    std::unique_lock<std::mutex> lock(workMutex);
    // The condition is tested before the first wait too, so a wake() made since seenWakes was read
    // returns true at once.
    return workChanged.wait_until(
        lock, deadline, [this, seenWakes, &stop] { return stop.load() || wakes != seenWakes; });
}
