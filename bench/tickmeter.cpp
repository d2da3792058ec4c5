/*
 * Runs a timer over a machine with one counting state and averages the elapsed time over its
 * ticks.
 */
#include "tickmeter.h"

#include "wiretap.h"

TickMeter::TickMeter() : timer(&machine), startNs(WireTap::nowNs())
{
    counter.id = 1;
    machine.addState(&counter, true);
    timer.start();
}

TickMeter::~TickMeter()
{
    timer.requestStop();
    timer.wait();
}

double TickMeter::tickNs() const
{
    const long ticks = counter.ticks.load();
    // Gives 0 before the first tick instead of dividing by zero.
    return ticks > 0 ? double(WireTap::nowNs() - startNs) / ticks : 0.0;
}
