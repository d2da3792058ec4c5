#include "protocol/timer.h"

#include "protocol/fsm.h"

#include <algorithm>

namespace {

using Clock = FSM::Clock;
// A sleep held up by the machine's load says nothing of the usual lateness;
// nor can the usual lateness of a short tick be longer than the tick.
Clock::duration maxLateFor(std::chrono::microseconds period)
{
    return std::min(period, std::chrono::microseconds(1000));
}

} // namespace

Timer::Timer(FSM *machine, QObject *parent) : QThread(parent), machine(machine) {}

void Timer::requestStop()
{
    stopRequested.store(true);
    machine->wake();
}

// A tick thread that woke for every tick slept a period after each tick's
// work and woke a little late each time: its ticks were that much longer
// than the period. Ticks slept through are spaced the same way, by the
// lateness measured on the sleeps that ran to their end, so that every
// tick falls where it always did.
void Timer::run()
{
    // The machine's own period: it counts its settings in the same ticks.
    auto period = machine->tickPeriod();
    auto maxLate = maxLateFor(period);
    Clock::duration late{0};
    auto nextTick = Clock::now() + period;
    while (!stopRequested.load()) {
        // A board search ticks the window's engine faster while it runs:
        // the new period holds from here on, the lateness learnt anew.
        if (machine->tickPeriod() != period) {
            period = machine->tickPeriod();
            maxLate = maxLateFor(period);
            late = Clock::duration(0);
            nextTick = Clock::now() + period;
        }
        if (!machine->wantsTicks()) {
            machine->waitForWork(stopRequested);
            nextTick = Clock::now() + period;
            continue;
        }
        const unsigned seen = machine->wakeCount();
        const auto spacing = period + late;
        const int quiet = machine->planQuietTicks(nextTick + late, spacing);
        const auto deadline = nextTick + quiet * spacing;
        const bool woken = machine->waitForWake(deadline, seen, stopRequested);
        const auto now = Clock::now();
        const int passed = machine->passQuietTicks(now);
        if (woken) {
            // Something came from outside: the ticks already due were quiet
            // and are passed; plan again from the next one.
            nextTick += passed * spacing;
            continue;
        }
        late +=
            (std::clamp<Clock::duration>(now - deadline, Clock::duration(0), maxLate) - late) / 8;
        machine->tick();
        // A full period after the tick's work, as the tick rules count it.
        nextTick = Clock::now() + period;
    }
}
