// The shortest interval of `read --every`, worked out by hand for the three
// measurement blocks (24, 30 and 2 registers) on several lines and engine
// paces: each transaction is the scan wait in ticks (at least one), the
// frames' characters and silences in whole ticks, and a tick to take the
// reply; a running-mode poll (1 register) comes on top, then a time-out.
#include "cli/readpace.h"

#include <QtTest>

class tst_ReadPace : public QObject
{
    Q_OBJECT
private slots:
    void shortestInterval_data()
    {
        QTest::addColumn<unsigned>("baud");
        QTest::addColumn<bool>("parity");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<int>("tickUs");
        QTest::addColumn<int>("shortestMs");
        // Frames of 22, 68, 80 and 24 characters at 573 us: 1, 2, 2 and 1
        // ticks on the wire; 3 + 4 + 4 + 3 = 14 ticks, 427.2 ms.
        QTest::newRow("19200 even") << 19200u << true << 150 << 30516 << 428 + 150;
        // 1146 us a character: 1, 3, 4 and 1 ticks; 17 ticks, 518.8 ms.
        QTest::newRow("9600 odd, long time-out") << 9600u << true << 1000 << 30516 << 519 + 1000;
        // 174 us a character: one tick each; 12 ticks, 366.2 ms.
        QTest::newRow("57600 none") << 57600u << false << 50 << 30516 << 367 + 50;
        // A 10 ms tick: a 4-tick scan wait, and 2, 4, 5 and 2 ticks on the
        // wire; 7 + 9 + 10 + 7 = 33 ticks.
        QTest::newRow("a finer tick") << 19200u << true << 150 << 10000 << 330 + 150;
    }
    void shortestInterval()
    {
        QFETCH(unsigned, baud);
        QFETCH(bool, parity);
        QFETCH(int, timeoutMs);
        QFETCH(int, tickUs);
        QFETCH(int, shortestMs);
        const ReadPace pace({24, 30, 2}, {baud, parity, timeoutMs, 40, tickUs});
        QCOMPARE(pace.shortestIntervalMs(), shortestMs);
    }
};

QTEST_GUILESS_MAIN(tst_ReadPace)
#include "tst_readpace.moc"
