#pragma once

#include <vector>

// Samples of a process's memory over a run: the least-squares slope tells a
// store that keeps growing from one that moved once and then stayed.
class MemoryTrend
{
public:
    void add(double seconds, long kib);

    bool isEmpty() const { return samples.empty(); }
    long first() const;
    long last() const;
    long lowest() const;
    long highest() const;
    // KiB per hour; 0 with fewer than two samples.
    double slopePerHour() const;

private:
    struct Sample
    {
        double seconds;
        long kib;
    };
    std::vector<Sample> samples;
};
