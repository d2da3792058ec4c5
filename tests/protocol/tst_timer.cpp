// The tick thread: ticks the machine at its period and stops in order.
#include "protocol/fsm.h"
#include "protocol/fsmstate.h"
#include "protocol/timer.h"
#include "support/waits.h"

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

// A machine that has work only while `busy` is set; counts the times the
// clock asked and was told there is none (it sleeps then).
class SwitchedMachine : public FSM
{
public:
    bool wantsTicks() const override
    {
        if (!busy)
            ++declined;
        return busy;
    }
    std::atomic<bool> busy{false};
    mutable std::atomic<int> declined{0};
};

// A machine whose next `quiet` ticks would only count: it records how many
// of them the clock has passed, and when it was asked to.
class QuietMachine : public FSM
{
public:
    int planQuietTicks(Clock::time_point firstTick, Clock::duration spacing) override
    {
        first = firstTick;
        apart = spacing;
        passed = 0;
        ++planned;
        return quiet;
    }
    int passQuietTicks(Clock::time_point now) override
    {
        ++passCalls;
        if (now >= first)
            passed = std::min<int>(quiet, int((now - first) / apart) + 1);
        return passed;
    }
    std::atomic<int> quiet{0};
    std::atomic<int> passCalls{0};
    std::atomic<int> passed{0};
    std::atomic<int> planned{0};
    Clock::time_point first;
    Clock::duration apart{};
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
        QTRY_VERIFY_WITH_TIMEOUT(state.ticks >= 10, Waits::EventMs);
        timer.requestStop();
        QVERIFY(timer.wait(Waits::EventMs));
        const qint64 elapsedUs = clock.nsecsElapsed() / 1000;
        const int ticks = state.ticks;
        // Never faster than the period; a loaded machine may be slower.
        QVERIFY2(ticks <= elapsedUs / qint64(FSM::TickMicroseconds) + 1,
                 qPrintable(QStringLiteral("%1 ticks in %2 us").arg(ticks).arg(elapsedUs)));
    }

    // A machine with nothing to do is not ticked at all; once it has work
    // and says so, ticks come; stopping ends a sleeping thread too.
    void sleepsWhileTheMachineHasNoWork()
    {
        SwitchedMachine machine;
        CountingState state;
        machine.addState(&state, true);
        Timer timer(&machine);
        timer.start();
        // Asleep once told there is no work; nothing marks the periods it
        // sleeps through, so some ten of them stand for "no tick comes".
        QTRY_VERIFY_WITH_TIMEOUT(machine.declined > 0, Waits::EventMs);
        QTest::qWait(300);
        QCOMPARE(int(state.ticks), 0);

        machine.busy = true;
        machine.wake();
        QTRY_VERIFY_WITH_TIMEOUT(state.ticks >= 3, Waits::EventMs);

        // A tick under way ends, then the clock asks and goes to sleep.
        const int declined = machine.declined;
        machine.busy = false;
        QTRY_VERIFY_WITH_TIMEOUT(machine.declined > declined, Waits::EventMs);
        const int ticks = state.ticks;
        QTest::qWait(300);
        QCOMPARE(int(state.ticks), ticks);

        timer.requestStop();
        QVERIFY(timer.wait(Waits::EventMs));
    }

    // The clock ticks at the machine's own period, the one its settings were
    // turned into ticks by: the ticks it plans to sleep through are that far
    // apart, plus no more lateness than a tick (and a millisecond) can have.
    void ticksAtTheMachinesOwnPeriod_data()
    {
        QTest::addColumn<int>("tickUs");
        // The period the machine had when its clock started, if another.
        QTest::addColumn<int>("startUs");
        QTest::newRow("window") << int(FSM::TickMicroseconds) << 0;
        QTest::newRow("command line") << 500 << 0;
        QTest::newRow("a millisecond") << 1000 << 0;
        // A board search in the window shortens the tick while it runs.
        QTest::newRow("window, then a search") << 500 << int(FSM::TickMicroseconds);
        QTest::newRow("a search, then the window again") << int(FSM::TickMicroseconds) << 500;
    }

    void ticksAtTheMachinesOwnPeriod()
    {
        QFETCH(int, tickUs);
        QFETCH(int, startUs);
        const std::chrono::microseconds tick(tickUs);
        QuietMachine machine;
        CountingState state;
        machine.addState(&state, true);
        machine.setTickPeriod(startUs > 0 ? std::chrono::microseconds(startUs) : tick);
        machine.quiet = 1000;
        Timer timer(&machine);
        timer.start();
        QTRY_VERIFY_WITH_TIMEOUT(machine.planned > 0, Waits::EventMs);
        if (startUs > 0) {
            machine.setTickPeriod(tick);
            const int plannedBefore = machine.planned;
            machine.wake();
            QTRY_VERIFY_WITH_TIMEOUT(machine.planned > plannedBefore, Waits::EventMs);
        }
        timer.requestStop();
        QVERIFY(timer.wait(Waits::EventMs));
        const auto apart = machine.apart;
        QVERIFY2(apart >= tick && apart <= tick + std::min(tick, std::chrono::microseconds(1000)),
                 qPrintable(QString::number(
                     std::chrono::duration_cast<std::chrono::microseconds>(apart).count())));
    }

    // Ticks that would only count are slept through, not ticked one by one;
    // something from outside wakes the clock to pass those already due and
    // plan again, and work planned for now is ticked.
    void sleepsThroughQuietTicksUntilWokenOrDue()
    {
        QuietMachine machine;
        CountingState state;
        machine.addState(&state, true);
        machine.quiet = 1000; // half a minute of ticks
        Timer timer(&machine);
        timer.start();
        QTest::qWait(300);
        QCOMPARE(int(state.ticks), 0);
        const int callsBefore = machine.passCalls;

        machine.wake();
        QTRY_VERIFY_WITH_TIMEOUT(machine.passCalls > callsBefore, Waits::EventMs);
        QCOMPARE(int(state.ticks), 0);

        machine.quiet = 0;
        machine.wake();
        QTRY_VERIFY_WITH_TIMEOUT(state.ticks >= 3, Waits::EventMs);
        timer.requestStop();
        QVERIFY(timer.wait(Waits::EventMs));
    }
};

QTEST_GUILESS_MAIN(TestTimer)
#include "tst_timer.moc"
