#include "protocol/linesilence.h"

// Rounded up: a gap a microsecond short is a gap too short. A rate that is
// not known yet gets the fast line's time.
std::chrono::microseconds LineSilence::between(unsigned baudRate)
{
    if (baudRate == 0 || baudRate > 19200)
        return FastLineSilence;
    constexpr unsigned long long bitsTimesMicroseconds = 35ULL * 11 * 1000000 / 10;
    return std::chrono::microseconds((bitsTimesMicroseconds + baudRate - 1) / baudRate);
}
