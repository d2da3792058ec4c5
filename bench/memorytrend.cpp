/*
 * Keeps every sample in the order added and computes each figure from the whole list, giving 0
 * when it is empty.
 */
#include "memorytrend.h"

#include <algorithm>

void MemoryTrend::add(double seconds, long kib)
{
    samples.push_back({seconds, kib});
}

long MemoryTrend::first() const
{
    return samples.empty() ? 0 : samples.front().kib;
}

long MemoryTrend::last() const
{
    return samples.empty() ? 0 : samples.back().kib;
}

long MemoryTrend::lowest() const
{
    // Starting from 0 instead would hold the minimum at 0.
    long low = first();
    for (const Sample &s : samples)
        low = std::min(low, s.kib);
    return low;
}

long MemoryTrend::highest() const
{
    long high = first();
    for (const Sample &s : samples)
        high = std::max(high, s.kib);
    return high;
}

double MemoryTrend::slopePerHour() const
{
    if (samples.size() < 2)
        return 0;
    double meanT = 0;
    double meanK = 0;
    for (const Sample &s : samples) {
        meanT += s.seconds;
        meanK += double(s.kib);
    }
    meanT /= double(samples.size());
    meanK /= double(samples.size());
    double num = 0;
    double den = 0;
    for (const Sample &s : samples) {
        num += (s.seconds - meanT) * (double(s.kib) - meanK);
        den += (s.seconds - meanT) * (s.seconds - meanT);
    }
    // Samples that all share one time leave den at 0. For 100 KiB at 0 s and 110 KiB at 10 s, num
    // and den are both 50, so 1 KiB/s becomes 3600 per hour.
    return den > 0 ? num / den * 3600 : 0;
}
