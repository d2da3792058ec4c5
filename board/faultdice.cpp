#include "faultdice.h"

#include <algorithm>

FaultDice::FaultDice(const Switches &switches, std::uint32_t seed) : switches(switches), rng(seed)
{
}

FaultSet FaultDice::roll(const BoardRequest &request)
{
    FaultSet set;
    if (strikes(switches.exception, request)) {
        const int code = switches.exception.argument;
        set.exceptionCode = code >= 0 ? code : defaultExceptionCode;
    }
    set.wrongSlave = strikes(switches.wrongSlave, request);
    set.badCrc = strikes(switches.badCrc, request);
    if (strikes(switches.garbage, request)) {
        set.garbage = garbageBytes();
    }
    set.drop = strikes(switches.drop, request);
    if (strikes(switches.late, request)) {
        set.lateMs = lateDelayMs();
    }
    if (strikes(switches.split, request)) {
        const int gap = switches.split.argument;
        set.splitGapMs = gap >= 0 ? gap : defaultSplitGapMs;
    }
    return set;
}

// Only enabled switches consume random numbers, so adding a switch with
// probability 0 does not change the faults the others produce.
bool FaultDice::strikes(FaultSwitch &fault, const BoardRequest &request)
{
    if (!fault.enabled() || !fault.appliesTo(request)) {
        return false;
    }
    return std::uniform_real_distribution<double>(0.0, 1.0)(rng) < fault.probability;
}

// A range draws its delay per reply; a single delay draws nothing, so the
// faults of a given seed stay what they were.
int FaultDice::lateDelayMs()
{
    const FaultSwitch &late = switches.late;
    if (late.argumentMax < 0) {
        return std::max(late.argument, 0);
    }
    return std::uniform_int_distribution<int>(late.argument, late.argumentMax)(rng);
}

std::vector<std::uint8_t> FaultDice::garbageBytes()
{
    std::uniform_int_distribution<int> count(1, 4);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count(rng)));
    for (auto &b : bytes) {
        b = static_cast<std::uint8_t>(byte(rng));
    }
    return bytes;
}
