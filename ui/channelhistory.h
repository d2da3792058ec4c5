#pragma once

#include <QVector>
#include <QtGlobal>
#include <deque>

// The recent past of one plotted value, in a fixed budget whatever the run's
// length. The last rawSpan is kept point by point; older points are thinned
// bucket by bucket (bucketSpan each) to the bucket's first and last point and
// its lowest and highest, so a spike never disappears from the plot; points
// older than keepSpan are dropped. A break (the board offline, polling
// stopped) is a point with a NaN value, which the plot draws as a gap.
class ChannelHistory
{
public:
    struct Point
    {
        qint64 ms = 0;
        double value = 0;
        bool isBreak() const { return value != value; }
    };
    struct Limits
    {
        qint64 rawSpanMs = 10LL * 60 * 1000;
        qint64 bucketSpanMs = 30LL * 1000;
        qint64 keepSpanMs = 24LL * 60 * 60 * 1000;
        // Points kept raw at most, whatever the poll rate (10 min at 10/s).
        int rawLimit = 6000;
        // Points a bucket gathers before they are thinned early.
        int bucketLimit = 256;
    };

    ChannelHistory();
    explicit ChannelHistory(const Limits &limits);

    void append(qint64 ms, double value);
    // No line across what comes next: a break, unless one is already last.
    void breakLine(qint64 ms);
    void clear();

    // Oldest first: thinned points, the bucket being gathered, raw points.
    int size() const { return int(thinned.size() + bucket.size() + raw.size()); }
    Point at(int i) const;
    // The most points this history ever holds, and what they take in bytes.
    int pointLimit() const;
    static constexpr int bytesPerPoint() { return int(sizeof(Point)); }

    // The points of one bucket that stay: first, last, lowest and highest,
    // each once, in time order.
    static QVector<Point> thin(const QVector<Point> &bucket);

private:
    void age(const Point &p);
    void flushBucket();
    void dropOlderThan(qint64 ms);
    int thinnedLimit() const;

    Limits limits;
    std::deque<Point> thinned;
    QVector<Point> bucket;
    qint64 bucketIndex = 0;
    std::deque<Point> raw;
};
