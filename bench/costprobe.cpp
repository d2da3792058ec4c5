/*
 * Turns process counters into readings, and pairs of readings into rates, with findThreads()
 * storing the thread ids that every later read() uses.
 */
#include "costprobe.h"

#include "processstats.h"
#include "wiretap.h"

bool CostProbe::findThreads()
{
    serialTid = ProcessStats::threadId(QStringLiteral("SerialPort"));
    tickTid = ProcessStats::threadId(QStringLiteral("Timer"));
    return serialTid > 0 && tickTid > 0;
}

CostProbe::Reading CostProbe::read() const
{
    Reading r;
    r.ns = WireTap::nowNs();
    r.cpuSeconds = ProcessStats::cpuSeconds();
    r.residentKiB = ProcessStats::residentKiB();
    r.serialSwitches = ProcessStats::contextSwitches(serialTid);
    r.tickSwitches = ProcessStats::contextSwitches(tickTid);
    return r;
}

double CostProbe::seconds(const Reading &from, const Reading &to)
{
    return (to.ns - from.ns) / 1e9;
}

double CostProbe::cpuPercent(const Reading &from, const Reading &to)
{
    // Covers all threads, so several busy ones can exceed 100; 0.3 CPU seconds over 60 s give 0.5.
    // The readings need different times, or the divisor is zero.
    return 100.0 * (to.cpuSeconds - from.cpuSeconds) / seconds(from, to);
}

double CostProbe::perSecond(long from, long to, const Reading &a, const Reading &b)
{
    return (to - from) / seconds(a, b);
}
