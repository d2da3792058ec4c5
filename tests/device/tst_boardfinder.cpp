// A search against the virtual board: each board is reported as soon as its
// try is over, while the search goes on; each try gives the board the
// plan's time for its baud rate, which the master has again afterwards, and
// the engine takes a reply that comes within that time at every rate.
#include "device/boardfinder.h"
#include "device/modbusmaster.h"
#include "support/boardrig.h"
#include "support/enginebench.h"
#include "support/plainmaster.h"
#include "support/statustexts.h"
#include "support/waits.h"

#include <QtTest>

class tst_BoardFinder : public QObject
{
    Q_OBJECT
private slots:
    void reportsEachBoardWhileItSearches_data()
    {
        QTest::addColumn<QStringList>("boardArguments");
        QTest::newRow("prompt board") << QStringList();
        // Well within the allowance given below.
        QTest::newRow("board answering 50 ms late") << QStringList({"--late", "1:50"});
    }

    void reportsEachBoardWhileItSearches()
    {
        QFETCH(QStringList, boardArguments);
        Rig rig;
        QVERIFY(rig.start(QStringList{"--slave", "3"} + boardArguments));
        QStringList events;
        const QList<BoardFinder::Found> found =
            BoardFinder(rig.master)
                .run(
                    ScanPlan(1, 5, {19200}, {"Even"}, Waits::ScanReplyMs),
                    [&events](int done, int total) {
                        events << QStringLiteral("tried %1 of %2").arg(done).arg(total);
                        return true;
                    },
                    [&events](const BoardFinder::Found &board) {
                        events << QStringLiteral("found %1, serial %2")
                                      .arg(board.step.slave)
                                      .arg(board.serialNumber);
                    });
        QCOMPARE(events, QStringList({"tried 1 of 5", "tried 2 of 5", "found 3, serial 231004017",
                                      "tried 3 of 5", "tried 4 of 5", "tried 5 of 5"}));
        QCOMPARE(found.size(), 1);
    }

    // The engine's response time-out of each try is the plan's for the
    // try's rate (wire time plus the allowance given here) and the tick the
    // engine may take the reply late.
    void eachTryIsGivenThePlansTime()
    {
        Rig rig;
        QVERIFY(rig.start({"--slave", "2"}, "500"));
        QList<unsigned long> timeouts;
        const QList<BoardFinder::Found> found =
            BoardFinder(rig.master)
                .run(ScanPlan(1, 2, {9600, 57600}, {"Even"}, Waits::ScanReplyMs), [&](int, int) {
                    timeouts << rig.master.responseTimeout();
                    return true;
                });
        // The wire time of a try: 28646 us at 9600 baud, 4775 us at 57600.
        const unsigned long tick = BoardFinder::engineTickUs();
        const unsigned long allowance = Waits::ScanReplyMs * 1000ul;
        QCOMPARE(timeouts,
                 (QList<unsigned long>{28646 + allowance + tick, 28646 + allowance + tick,
                                       4775 + allowance + tick, 4775 + allowance + tick}));
        QCOMPARE(found.size(), 2);
        QCOMPARE(rig.master.responseTimeout(), 500000ul);
    }

    // The engine, driven tick by tick, with the time-out the search gives
    // a try: a reply that has come just within the try's time is taken on
    // the next tick. With the default allowance a try at 38400 or 57600 is
    // shorter than the window's tick of 30.5 ms.
    void aReplyWithinTheTryIsTaken_data()
    {
        QTest::addColumn<unsigned>("rate");
        QTest::addColumn<qint64>("tickUs");
        // The window's tick, and the command line's.
        for (qint64 tick : {qint64(30516), qint64(500)})
            for (unsigned rate : ScanPlan::supportedBaudRates())
                QTest::addRow("%u baud, %lld us tick", rate, tick) << rate << tick;
    }

    void aReplyWithinTheTryIsTaken()
    {
        QFETCH(unsigned, rate);
        QFETCH(qint64, tickUs);
        const qint64 tryUs = ScanPlan::tryUs(rate);
        EngineBench<PlainMaster> b;
        b.master.setTickPeriod(std::chrono::microseconds(tickUs));
        // As a Connect takes the master's response time-out.
        const std::chrono::microseconds span(ScanPlan::engineTimeoutUs(tryUs, tickUs));
        b.master.setResponseSpan(span);
        b.master.setResponseTimeoutTicks(b.master.toTicksAtLeast(span));
        b.start({b.read(907, 1)});
        QVERIFY(!b.driver.tickUntilSent().isEmpty());
        // The ticks that pass before the try's time is up; the reply comes
        // after the last of them.
        b.driver.tick(static_cast<int>((tryUs - 1) / tickUs));
        QVERIFY(b.info.isEmpty());
        b.driver.feed(QByteArray::fromHex("010302000a3843"));
        b.driver.tick();
        b.driver.tickUntilIdle();
        QCOMPARE(EngineBench<PlainMaster>::lastText(b.info), StatusTexts::readOk);
    }
};

QTEST_GUILESS_MAIN(tst_BoardFinder)
#include "tst_boardfinder.moc"
