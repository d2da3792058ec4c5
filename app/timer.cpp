#include "app/timer.h"

#include "protocol/fsm.h"

Timer::Timer(FSM *machine, QObject *parent) : QThread(parent), machine(machine) {}

void Timer::run()
{
    while (!stopRequested.load()) {
        QThread::usleep(FSM::TickMicroseconds);
        machine->tick();
    }
}
