#pragma once

#include <chrono>

// The silence a Modbus RTU line needs between two frames: a receiver takes
// 3.5 character times without a byte for the end of a frame, so the next
// request may not start sooner. A character is 11 bits (start, 8 data,
// parity or a second stop bit, stop). Above 19200 baud the time is fixed at
// 1.75 ms, as receivers there cannot time shorter gaps reliably.
class LineSilence
{
public:
    static constexpr std::chrono::microseconds FastLineSilence{1750};

    static std::chrono::microseconds between(unsigned baudRate);
};
