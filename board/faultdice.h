#pragma once

#include "boardrequest.h"
#include "faultset.h"
#include "faultswitch.h"

#include <cstdint>
#include <random>

// Decides, per reply, which of the configured faults strike. The same seed
// and the same traffic give the same faults.
class FaultDice
{
public:
    struct Switches
    {
        FaultSwitch drop;
        FaultSwitch badCrc;
        FaultSwitch wrongSlave;
        FaultSwitch exception; // argument: exception code
        FaultSwitch late;      // argument: delay in ms, or a range of delays
        FaultSwitch split;     // argument: gap between pieces in ms
        FaultSwitch garbage;
    };

    static constexpr int defaultExceptionCode = 4;
    static constexpr int defaultSplitGapMs = 20;

    FaultDice(const Switches &switches, std::uint32_t seed);

    FaultSet roll(const BoardRequest &request);

private:
    bool strikes(FaultSwitch &fault, const BoardRequest &request);
    std::vector<std::uint8_t> garbageBytes();
    int lateDelayMs();

    Switches switches;
    std::mt19937 rng;
};
