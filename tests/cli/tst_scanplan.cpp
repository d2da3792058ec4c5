// The plan of a board search as the command line makes it: the order of the
// tries (the factory setting first), the time each try is given at each baud
// rate with and without --timeout, what that takes at an engine tick, and
// what a full default scan adds up to.
#include "cli/clioptions.h"
#include "device/scanplan.h"

#include <QSet>
#include <QtTest>

namespace {

ScanPlan planOf(const QStringList &arguments)
{
    const CliOptions options(QStringList{"qx57rv-cli", "scan"} + arguments);
    return options.scanPlan();
}

QString stepText(const ScanPlan::Step &step)
{
    return QStringLiteral("%1 %2 %3").arg(step.slave).arg(step.baudRate).arg(step.parity);
}

} // namespace

class tst_ScanPlan : public QObject
{
    Q_OBJECT
private slots:
    // A board from the factory, or one reset, is found with the first try;
    // the other addresses at that line come next, then the other lines.
    void factorySettingComesFirst_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("size");
        QTest::addColumn<QStringList>("firstSteps");
        QTest::addColumn<QString>("lastStep");
        QTest::newRow("default scan")
            << QStringList() << 2964 << QStringList({"1 19200 Even", "2 19200 Even"})
            << "247 57600 Even";
        QTest::newRow("factory address outside the range")
            << QStringList({"--first", "3", "--last", "5"}) << 36
            << QStringList({"3 19200 Even", "4 19200 Even", "5 19200 Even", "3 9600 None"})
            << "5 57600 Even";
        QTest::newRow("one address, two parities")
            << QStringList({"--last", "1", "--bauds", "19200", "--parities", "odd,even"}) << 2
            << QStringList({"1 19200 Even", "1 19200 Odd"}) << "1 19200 Odd";
        QTest::newRow("factory line not chosen")
            << QStringList({"--last", "2", "--bauds", "9600,57600", "--parities", "none,odd"}) << 8
            << QStringList({"1 9600 None", "2 9600 None", "1 9600 Odd", "2 9600 Odd"})
            << "2 57600 Odd";
        QTest::newRow("factory line ahead of a lower rate")
            << QStringList({"--last", "3", "--bauds", "9600,19200", "--parities", "even"}) << 6
            << QStringList({"1 19200 Even", "2 19200 Even", "3 19200 Even", "1 9600 Even"})
            << "3 9600 Even";
    }

    void factorySettingComesFirst()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, size);
        QFETCH(QStringList, firstSteps);
        QFETCH(QString, lastStep);
        const ScanPlan plan = planOf(arguments);
        QStringList steps;
        for (const ScanPlan::Step &step : plan.steps())
            steps << stepText(step);
        QCOMPARE(steps.size(), size);
        QCOMPARE(steps.mid(0, firstSteps.size()), firstSteps);
        QCOMPARE(steps.constLast(), lastStep);
        // Every combination once: moving the factory setting ahead leaves
        // none out and tries none twice.
        QCOMPARE(QSet<QString>(steps.cbegin(), steps.cend()).size(), size);
    }

    // Request (8 bytes) and the longest reply (17 bytes) at 11 bits a
    // character, plus 20 ms, or --timeout instead of the 20 ms.
    void timePerTryFollowsTheBaudRate_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<qint64>("tryUs");
        QTest::newRow("9600") << QStringList({"--bauds", "9600"}) << qint64(48646);
        QTest::newRow("19200") << QStringList({"--bauds", "19200"}) << qint64(34323);
        QTest::newRow("38400") << QStringList({"--bauds", "38400"}) << qint64(27162);
        QTest::newRow("57600") << QStringList({"--bauds", "57600"}) << qint64(24775);
        QTest::newRow("9600, --timeout 300")
            << QStringList({"--bauds", "9600", "--timeout", "300"}) << qint64(328646);
        QTest::newRow("57600, --timeout 150")
            << QStringList({"--bauds", "57600", "--timeout", "150"}) << qint64(154775);
        QTest::newRow("19200, --timeout 10")
            << QStringList({"--bauds", "19200", "--timeout", "10"}) << qint64(24323);
    }

    void timePerTryFollowsTheBaudRate()
    {
        QFETCH(QStringList, arguments);
        QFETCH(qint64, tryUs);
        const ScanPlan plan = planOf(arguments + QStringList{"--last", "2"});
        QCOMPARE(plan.steps().size(), 6);
        for (int i = 0; i < plan.steps().size(); ++i)
            QCOMPARE(plan.stepUs(i), tryUs);
    }

    // The engine sends on the first tick after the Connect, counts its
    // time-out, a tick longer than the try, in whole ticks, rounded up, and
    // takes the outcome a tick later.
    void tickedTryTakesWholeTicks_data()
    {
        QTest::addColumn<qint64>("tryUs");
        QTest::addColumn<qint64>("tickUs");
        QTest::addColumn<qint64>("takesUs");
        QTest::newRow("9600 at the window's tick")
            << qint64(48646) << qint64(30516) << qint64(5 * 30516);
        QTest::newRow("57600 at the window's tick")
            << qint64(24775) << qint64(30516) << qint64(4 * 30516);
        QTest::newRow("exactly one tick") << qint64(30516) << qint64(30516) << qint64(4 * 30516);
        QTest::newRow("19200 at a millisecond tick")
            << qint64(34323) << qint64(1000) << qint64(38000);
        QTest::newRow("shorter than a tick") << qint64(10) << qint64(1000) << qint64(4000);
    }

    void tickedTryTakesWholeTicks()
    {
        QFETCH(qint64, tryUs);
        QFETCH(qint64, tickUs);
        QFETCH(qint64, takesUs);
        QCOMPARE(ScanPlan::tickedUs(tryUs, tickUs), takesUs);
    }

    // A full default scan with the command line's millisecond tick is to
    // take three minutes at most; the time left counts down to nothing.
    void defaultScanAddsUpToMinutes()
    {
        const ScanPlan plan = planOf({});
        const qint64 atMillisecondTick = plan.remainingUs(0, 1000);
        qInfo("default scan: %.1f s on the line, %.1f s at a 1 ms tick, %.1f s at 30516 us",
              plan.remainingUs(0, 1) / 1e6, atMillisecondTick / 1e6,
              plan.remainingUs(0, 30516) / 1e6);
        QVERIFY2(atMillisecondTick <= 180 * 1000000LL,
                 qPrintable(QString::number(atMillisecondTick)));
        QVERIFY(plan.remainingUs(1, 1000) < atMillisecondTick);
        QCOMPARE(plan.remainingUs(plan.steps().size(), 1000), qint64(0));
    }
};

QTEST_GUILESS_MAIN(tst_ScanPlan)
#include "tst_scanplan.moc"
