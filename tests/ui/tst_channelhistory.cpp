#include "ui/channelhistory.h"

#include <QtTest>
#include <cmath>

using Point = ChannelHistory::Point;

Q_DECLARE_METATYPE(QVector<Point>)

namespace {

QVector<Point> series(const QVector<double> &values, qint64 stepMs = 1000)
{
    QVector<Point> points;
    for (int i = 0; i < values.size(); ++i)
        points.append({i * stepMs, values.at(i)});
    return points;
}

QVector<Point> contents(const ChannelHistory &h)
{
    QVector<Point> points;
    for (int i = 0; i < h.size(); ++i)
        points.append(h.at(i));
    return points;
}

bool sameValues(const QVector<Point> &a, const QVector<Point> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        const bool bothBreaks = a.at(i).isBreak() && b.at(i).isBreak();
        if (a.at(i).ms != b.at(i).ms || (!bothBreaks && a.at(i).value != b.at(i).value))
            return false;
    }
    return true;
}

// Small spans, so that thinning shows within a few hundred points.
ChannelHistory::Limits smallLimits()
{
    ChannelHistory::Limits l;
    l.rawSpanMs = 10 * 1000;
    l.bucketSpanMs = 10 * 1000;
    l.keepSpanMs = 1000 * 1000;
    l.rawLimit = 1000;
    l.bucketLimit = 256;
    return l;
}

} // namespace

// What the trend plot keeps of a channel: recent points as they came, older
// ones thinned to each bucket's first, last and extremes, nothing beyond its
// budget, and the gaps of offline stretches wherever they were.
class TestChannelHistory : public QObject
{
    Q_OBJECT

private slots:
    void thinKeepsFirstLastAndExtremes_data();
    void thinKeepsFirstLastAndExtremes();
    void oldPointsAreThinnedPerBucket_data();
    void oldPointsAreThinnedPerBucket();
    void breaksSurviveThinningAndSplitBuckets();
    void aDayAtAFastPollRateStaysWithinTheBudget();
};

void TestChannelHistory::thinKeepsFirstLastAndExtremes_data()
{
    QTest::addColumn<QVector<Point>>("bucket");
    QTest::addColumn<QVector<Point>>("kept");

    const QVector<Point> spike = series({1, 2, 9, 2, 1, -4, 1, 3});
    QTest::newRow("max before min")
        << spike << QVector<Point>{spike[0], spike[2], spike[5], spike[7]};
    const QVector<Point> dip = series({5, 5, -1, 5, 5, 5, 7, 5});
    QTest::newRow("min before max") << dip << QVector<Point>{dip[0], dip[2], dip[6], dip[7]};
    const QVector<Point> rising = series({1, 2, 3, 4, 5, 6});
    QTest::newRow("extremes are first and last") << rising << QVector<Point>{rising[0], rising[5]};
    const QVector<Point> flat = series({2, 2, 2, 2, 2});
    QTest::newRow("flat keeps the ends") << flat << QVector<Point>{flat[0], flat[4]};
    const QVector<Point> few = series({3, 1, 2});
    QTest::newRow("four or fewer stay whole") << few << few;
    QTest::newRow("empty") << QVector<Point>() << QVector<Point>();
}

void TestChannelHistory::thinKeepsFirstLastAndExtremes()
{
    QFETCH(QVector<Point>, bucket);
    QFETCH(QVector<Point>, kept);
    QVERIFY(sameValues(ChannelHistory::thin(bucket), kept));
}

void TestChannelHistory::oldPointsAreThinnedPerBucket_data()
{
    QTest::addColumn<int>("bucketLimit");
    QTest::newRow("bucket gathered whole") << 256;
    QTest::newRow("bucket thinned while gathered") << 5;
}

// Ten points a bucket, older than the raw span: each bucket ends up as its
// first, last, lowest and highest point; the last ten seconds stay whole.
void TestChannelHistory::oldPointsAreThinnedPerBucket()
{
    QFETCH(int, bucketLimit);
    ChannelHistory::Limits limits = smallLimits();
    limits.bucketLimit = bucketLimit;
    ChannelHistory h(limits);
    QVector<Point> all;
    for (int i = 0; i < 60; ++i) {
        const double v = (i % 10 == 3) ? 100 + i : (i % 10 == 6 ? -100 - i : i);
        all.append({qint64(i) * 1000, v});
        h.append(all.last().ms, v);
    }
    QVector<Point> expected;
    // Points older than 59 s - 10 s = 49 s have aged: buckets 0..3 are
    // thinned.
    for (int b = 0; b < 4; ++b)
        expected += ChannelHistory::thin(all.mid(b * 10, 10));
    const QVector<Point> kept = contents(h);
    QVERIFY(sameValues(kept.mid(0, 16), expected));
    QVERIFY(sameValues(kept.mid(kept.size() - 11), all.mid(49)));
    // Bucket 4 (40..48 s) is still being gathered: whole, or thinned as it
    // reached its limit, to the same first, last and extremes.
    const QVector<Point> gathering = kept.mid(16, kept.size() - 16 - 11);
    QVERIFY(gathering.size() <= std::max(bucketLimit, 9));
    QVERIFY(sameValues(ChannelHistory::thin(gathering), ChannelHistory::thin(all.mid(40, 9))));
}

void TestChannelHistory::breaksSurviveThinningAndSplitBuckets()
{
    ChannelHistory h(smallLimits());
    for (int i = 0; i < 5; ++i)
        h.append(i * 1000, 50 + i);
    h.breakLine(5000);
    h.breakLine(5500); // a second break in a row adds nothing
    for (int i = 6; i < 40; ++i)
        h.append(i * 1000, i == 7 ? -9 : 1);
    const QVector<Point> points = contents(h);
    int breaks = 0;
    for (const Point &p : points)
        breaks += p.isBreak() ? 1 : 0;
    QCOMPARE(breaks, 1);
    // The points before the break are thinned on their own (first and last
    // of 50..54), the break stays between them and what came after.
    QCOMPARE(points.at(0).value, 50.0);
    QCOMPARE(points.at(1).value, 54.0);
    QVERIFY(points.at(2).isBreak());
    QCOMPARE(points.at(2).ms, qint64(5000));
    QCOMPARE(points.at(3).ms, qint64(6000));
    // The dip at 7 s survives thinning of its bucket.
    bool dipKept = false;
    for (const Point &p : points)
        dipKept = dipKept || (p.ms == 7000 && p.value == -9);
    QVERIFY(dipKept);
}

// 24 h at 20 values a second, with a break every minute: the history never
// holds more than its limit, keeps no point older than a day, and its newest
// point is the last one appended.
void TestChannelHistory::aDayAtAFastPollRateStaysWithinTheBudget()
{
    ChannelHistory h;
    const qint64 day = 24LL * 60 * 60 * 1000;
    const qint64 end = day + 60 * 60 * 1000;
    int largest = 0;
    for (qint64 t = 0; t <= end; t += 50) {
        if (t % 60000 == 0)
            h.breakLine(t);
        else
            h.append(t, double(t % 7919));
        largest = std::max(largest, h.size());
    }
    QVERIFY2(largest <= h.pointLimit(), qPrintable(QString::number(largest)));
    QVERIFY(h.at(0).ms >= end - day);
    QCOMPARE(h.at(h.size() - 1).ms, end);
    // Still a day's worth: the oldest kept point is within two buckets of a
    // day ago, not cut short by the budget.
    QVERIFY(h.at(0).ms <= end - day + 2 * 30 * 1000);
}

QTEST_GUILESS_MAIN(TestChannelHistory)
#include "tst_channelhistory.moc"
