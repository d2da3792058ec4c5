#pragma once

#include "protocol/fsm.h"
#include "protocol/fsmstate.h"
#include "protocol/timer.h"

#include <atomic>

// Measures the real length of a tick: a second tick thread, the same as the
// tool's, drives a machine whose only state counts its ticks.
class TickMeter
{
public:
    TickMeter();
    ~TickMeter();
    TickMeter(const TickMeter &) = delete;
    TickMeter &operator=(const TickMeter &) = delete;

    // Mean tick length in nanoseconds since construction.
    double tickNs() const;

private:
    class CountingState : public FSMState
    {
    public:
        void process() override { ++ticks; }
        std::atomic<long> ticks{0};
    };

    FSM machine;
    CountingState counter;
    Timer timer;
    qint64 startNs;
};
