#include "cli/readpace.h"

#include <cmath>

namespace {

// Slave, function, address, count and CRC.
constexpr int requestBytes = 8;
// Slave, function, byte count and CRC around the registers.
constexpr int replyOverheadBytes = 5;
// The running-mode flag the engine keeps polling between commands.
constexpr int runningFlagRegisters = 1;

} // namespace

double ReadPace::transactionUs(int registers) const
{
    const double frames = requestBytes + replyOverheadBytes + 2.0 * registers;
    // Each of the two frames is ended by three and a half characters of
    // silence.
    return line.scanWaitMs * 1000.0 + (frames + 2 * 3.5) * characterUs();
}

int ReadPace::shortestIntervalMs() const
{
    double us = transactionUs(runningFlagRegisters) + line.timeoutMs * 1000.0;
    for (int registers : replyRegisters)
        us += transactionUs(registers);
    return int(std::ceil(us / 1000.0));
}
