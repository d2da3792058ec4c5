#include "cli/readpace.h"

#include <algorithm>
#include <cmath>

namespace {

// Slave, function, address, count and CRC.
constexpr int requestBytes = 8;
// Slave, function, byte count and CRC around the registers.
constexpr int replyOverheadBytes = 5;
// The running-mode flag the engine keeps polling between commands.
constexpr int runningFlagRegisters = 1;

} // namespace

int ReadPace::transactionTicks(int registers) const
{
    const double frames = requestBytes + replyOverheadBytes + 2.0 * registers;
    // Each of the two frames is ended by three and a half characters of
    // silence.
    const double wireUs = (frames + 2 * 3.5) * characterUs();
    const int scanTicks = std::max(1, line.scanWaitMs * 1000 / line.tickUs);
    return scanTicks + int(std::ceil(wireUs / line.tickUs)) + 1;
}

int ReadPace::shortestIntervalMs() const
{
    int ticks = transactionTicks(runningFlagRegisters);
    for (int registers : replyRegisters)
        ticks += transactionTicks(registers);
    return int(std::ceil((double(ticks) * line.tickUs) / 1000.0)) + line.timeoutMs;
}
