/*
 * Ticks the machine on a thread of its own, or waits for work; requestStop() sets the flag before
 * waking, so the woken loop sees it.
 */
#include "app/timer.h"

#include "protocol/fsm.h"

Timer::Timer(FSM *machine, QObject *parent) : QThread(parent), machine(machine) {}

void Timer::requestStop()
{
    stopRequested.store(true);
    machine->wake();
}

void Timer::run()
{
    while (!stopRequested.load()) {
        if (!machine->wantsTicks()) {
            machine->waitForWork(stopRequested);
            continue;
        }
        QThread::usleep(FSM::TickMicroseconds);
        machine->tick();
    }
}
