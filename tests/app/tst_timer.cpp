// The tick thread: ticks the machine at its period and stops in order.
#include "app/timer.h"
#include "protocol/fsm.h"
#include "protocol/fsmstate.h"

#include <QElapsedTimer>
#include <QtTest>
#include <atomic>

namespace {

class CountingState : public FSMState
{
public:
    CountingState() { id = 1; }
    void process() override { ++ticks; }
    std::atomic<int> ticks{0};
};

} // namespace

class TestTimer : public QObject
{
    Q_OBJECT

private slots:
    void ticksAtItsPeriodAndStopsPromptly()
    {
        FSM machine;
        CountingState state;
        machine.addState(&state, true);
        Timer timer(&machine);
        QElapsedTimer clock;
        clock.start();
        timer.start();
        QTRY_VERIFY_WITH_TIMEOUT(state.ticks >= 10, 5000);
        timer.requestStop();
        QVERIFY(timer.wait(1000));
        const qint64 elapsedUs = clock.nsecsElapsed() / 1000;
        const int ticks = state.ticks;
        // Never faster than the period; a loaded machine may be slower.
        QVERIFY2(ticks <= elapsedUs / qint64(FSM::TickMicroseconds) + 1,
                 qPrintable(QStringLiteral("%1 ticks in %2 us").arg(ticks).arg(elapsedUs)));
        QTest::qWait(100);
        QCOMPARE(int(state.ticks), ticks);
    }
};

QTEST_GUILESS_MAIN(TestTimer)
#include "tst_timer.moc"
