#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The faults the dice chose for one reply.
class FaultSet
{
public:
    int exceptionCode = 0; // answer with this exception instead of acting
    bool wrongSlave = false;
    bool badCrc = false;
    std::vector<std::uint8_t> garbage; // sent ahead of the reply
    bool drop = false;
    int lateMs = 0;
    int splitGapMs = -1; // reply in pieces with this gap; -1 sends it whole

    bool any() const;
    std::string describe() const;
};
