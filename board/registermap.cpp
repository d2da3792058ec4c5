#include "registermap.h"

namespace {

struct Range
{
    int first;
    int last;
};

// Measured values and calibration results are produced by the board; command,
// access and calibration-constant registers only take orders and hold nothing
// worth reading back, so a read of them is refused like an unknown address.
constexpr Range readableRanges[] = {{0, 23},    {72, 101},  {114, 115}, {300, 307},
                                    {900, 914}, {929, 936}, {939, 1007}};
constexpr Range writableRanges[] = {{304, 307}, {900, 914}, {919, 924},  {929, 936},
                                    {939, 950}, {966, 977}, {1008, 1037}};
constexpr Range guardedRanges[] = {{909, 914}, {919, 923}};
constexpr Range singleRanges[] = {{919, 924}};

template <std::size_t N> bool inAny(const Range (&ranges)[N], int address)
{
    for (const Range &r : ranges) {
        if (address >= r.first && address <= r.last) {
            return true;
        }
    }
    return false;
}

template <std::size_t N> bool coversAll(const Range (&ranges)[N], int first, int count)
{
    if (count < 1) {
        return false;
    }
    for (int a = first; a < first + count; ++a) {
        if (!inAny(ranges, a)) {
            return false;
        }
    }
    return true;
}

template <std::size_t N> bool touchesAny(const Range (&ranges)[N], int first, int count)
{
    for (int a = first; a < first + count; ++a) {
        if (inAny(ranges, a)) {
            return true;
        }
    }
    return false;
}

} // namespace

bool RegisterMap::readable(int first, int count)
{
    return coversAll(readableRanges, first, count);
}

bool RegisterMap::writable(int first, int count)
{
    return coversAll(writableRanges, first, count);
}

bool RegisterMap::guarded(int first, int count)
{
    return touchesAny(guardedRanges, first, count);
}

bool RegisterMap::singleRegisterOnly(int first, int count)
{
    return touchesAny(singleRanges, first, count);
}
