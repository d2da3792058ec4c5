#include "ui/channelhistory.h"

#include <algorithm>
#include <limits>

ChannelHistory::ChannelHistory() : ChannelHistory(Limits()) {}

ChannelHistory::ChannelHistory(const Limits &limits) : limits(limits)
{
    bucket.reserve(limits.bucketLimit);
}

void ChannelHistory::append(qint64 ms, double value)
{
    raw.push_back({ms, value});
    while (!raw.empty() &&
           (int(raw.size()) > limits.rawLimit || raw.front().ms < ms - limits.rawSpanMs)) {
        age(raw.front());
        raw.pop_front();
    }
    dropOlderThan(ms - limits.keepSpanMs);
}

void ChannelHistory::breakLine(qint64 ms)
{
    if (size() == 0 || at(size() - 1).isBreak())
        return;
    append(ms, std::numeric_limits<double>::quiet_NaN());
}

void ChannelHistory::clear()
{
    thinned.clear();
    bucket.clear();
    raw.clear();
}

ChannelHistory::Point ChannelHistory::at(int i) const
{
    const int t = int(thinned.size());
    if (i < t)
        return thinned[size_t(i)];
    i -= t;
    if (i < bucket.size())
        return bucket.at(i);
    return raw[size_t(i - bucket.size())];
}

// A bucket never spans a break: the points on either side of a gap are
// thinned apart, so the gap stays where it was.
void ChannelHistory::age(const Point &p)
{
    if (p.isBreak()) {
        flushBucket();
        thinned.push_back(p);
        return;
    }
    const qint64 index = p.ms / limits.bucketSpanMs;
    if (!bucket.isEmpty() && index != bucketIndex)
        flushBucket();
    // Thinning a part of the bucket early changes nothing: the first, last,
    // lowest and highest of the whole are among those of its parts.
    if (bucket.size() >= limits.bucketLimit)
        bucket = thin(bucket);
    bucketIndex = index;
    bucket.append(p);
}

void ChannelHistory::flushBucket()
{
    const QVector<Point> kept = thin(bucket);
    for (const Point &p : kept)
        thinned.push_back(p);
    bucket.clear();
    while (int(thinned.size()) > thinnedLimit())
        thinned.pop_front();
}

void ChannelHistory::dropOlderThan(qint64 ms)
{
    while (!thinned.empty() && thinned.front().ms < ms)
        thinned.pop_front();
}

// Four points a bucket over the kept span; at worst, a board that goes
// offline and back in every bucket splits each in two around a break.
int ChannelHistory::thinnedLimit() const
{
    const int buckets = int(limits.keepSpanMs / limits.bucketSpanMs) + 1;
    return buckets * (2 * 4 + 1);
}

int ChannelHistory::pointLimit() const
{
    return thinnedLimit() + limits.bucketLimit + limits.rawLimit;
}

QVector<ChannelHistory::Point> ChannelHistory::thin(const QVector<Point> &bucket)
{
    if (bucket.size() <= 4)
        return bucket;
    int lowest = 0;
    int highest = 0;
    for (int i = 1; i < bucket.size(); ++i) {
        if (bucket.at(i).value < bucket.at(lowest).value)
            lowest = i;
        if (bucket.at(i).value > bucket.at(highest).value)
            highest = i;
    }
    QVector<int> keep{0, lowest, highest, int(bucket.size()) - 1};
    std::sort(keep.begin(), keep.end());
    keep.erase(std::unique(keep.begin(), keep.end()), keep.end());
    QVector<Point> kept;
    kept.reserve(keep.size());
    for (int i : qAsConst(keep))
        kept.append(bucket.at(i));
    return kept;
}
