#pragma once

#include <QString>

// One reading of what the running tool costs: wall and CPU time of the
// process, resident memory, and the context switches of the serial and tick
// threads. Two readings give the cost of the time between them.
class CostProbe
{
public:
    struct Reading
    {
        qint64 ns = 0;
        double cpuSeconds = 0;
        long residentKiB = 0;
        long serialSwitches = 0;
        long tickSwitches = 0;
    };

    // Finds the two threads by name; call once the link thread runs.
    bool findThreads();
    Reading read() const;

    // CPU time between two readings as a share of one core, in percent.
    static double cpuPercent(const Reading &from, const Reading &to);
    static double perSecond(long from, long to, const Reading &a, const Reading &b);
    static double seconds(const Reading &from, const Reading &to);

private:
    int serialTid = -1;
    int tickTid = -1;
};
