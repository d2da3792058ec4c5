#pragma once

#include "faultset.h"

#include <cstdint>
#include <vector>

// Puts a finished reply on the line, spoiled as the fault set says:
// corrupted CRC, noise ahead of the frame, lost, late or cut into pieces.
class ReplyWriter
{
public:
    explicit ReplyWriter(int fd) : fd(fd) {}

    // delayBeforeUs is the board's own reply delay, honoured on every reply.
    // Returns the bytes put on the line, noise included; none when dropped.
    std::vector<std::uint8_t> send(std::vector<std::uint8_t> reply, const FaultSet &faults,
                                   int delayBeforeUs) const;

private:
    static void corrupt(std::vector<std::uint8_t> &reply, const FaultSet &faults);
    void writeInPieces(const std::vector<std::uint8_t> &reply, int gapMs) const;
    void writeAll(const std::uint8_t *data, std::size_t length) const;
    static void sleepUs(long microseconds);

    int fd;
};
