// Ticks slept through: a master that passes its quiet ticks in one go and
// ticks only where there is work must send the same frames, report the same
// outcomes and end in the same state, at the same ticks, as a master ticked
// every time, whatever comes from outside in between.
#include "protocol/fsmstate.h"
#include "support/enginebench.h"
#include "support/plainmaster.h"
#include "support/registerimage.h"

#include <QtTest>
#include <functional>

namespace {

using Bench = EngineBench<PlainMaster>;
using Clock = FSM::Clock;
constexpr Clock::duration spacing = std::chrono::milliseconds(1);

Clock::time_point at(int tick)
{
    return Clock::time_point() + std::chrono::hours(1) + tick * spacing;
}

// Something that reaches the master before the tick of that number: reply
// bytes from the board, or a change made by the window.
struct Event
{
    int tick;
    QByteArray bytes;
    std::function<void(Bench &)> change;
};

// Tab 0 polls two reads; the rest belong to tab 1, to every tab, or are
// writes sent only when marked.
void install(Bench &b)
{
    b.master.setScanWaitTicks(6);
    b.master.setResponseTimeoutTicks(16);
    b.start({b.read(0, 2), b.read(10, 1, ModbusRequest::Registers16, 1),
             b.single(924, PollingMaster::EveryTab), b.read(20, 1),
             b.read(30, 1, ModbusRequest::Registers16, 1),
             b.read(40, 1, ModbusRequest::Registers16, PollingMaster::EveryTab),
             b.block(939, ModbusRequest::Registers16, 1)});
}

// What the engine put out, tick by tick.
struct Record
{
    QStringList lines;
    void add(int tick, const QString &what)
    {
        lines << QStringLiteral("%1 %2").arg(tick).arg(what);
    }
};

void connectRecord(Bench &b, Record &r, const int &tick)
{
    QObject::connect(&b.master, &Modbus::setModbusInfo,
                     [&r, &tick](const QString &text) { r.add(tick, text); });
    QObject::connect(&b.master, &PollingMaster::isOnline,
                     [&r, &tick](bool online) { r.add(tick, online ? "online" : "offline"); });
}

QString stateOf(PollingMaster &m)
{
    const PollingMaster::Countdowns c = m.countdowns();
    return QStringLiteral("state %1 next %2 index %3 scan %4 guard %5 timeout %6")
        .arg(m.currentStateId())
        .arg(m.requestedStateId())
        .arg(m.pollPosition())
        .arg(c.scan)
        .arg(c.guard)
        .arg(c.timeout);
}

void apply(Bench &b, const Event &e)
{
    if (!e.bytes.isEmpty())
        b.driver.feed(e.bytes);
    if (e.change)
        e.change(b);
}

// The board answers most requests two ticks after they leave; every
// `dropEvery`th goes unanswered, every `lateEvery`th is answered 22 ticks
// late, in the guard time after its time-out.
struct BoardPolicy
{
    int dropEvery;
    int lateEvery;
};

// Ticks every tick, answering as the policy says; the replies become events
// for the run that sleeps.
Record tickedRun(const QList<Event> &outside, const BoardPolicy &board, int ticks,
                 QList<Event> *events)
{
    Bench b;
    install(b);
    RegisterImage image;
    Record r;
    int tick = 0;
    connectRecord(b, r, tick);
    QList<Event> pending = outside;
    int sent = 0;
    for (tick = 0; tick < ticks; ++tick) {
        for (int i = 0; i < pending.size(); ++i) {
            if (pending.at(i).tick == tick) {
                apply(b, pending.at(i));
                events->append(pending.at(i));
            }
        }
        b.master.tick();
        const QByteArray frame = b.driver.takeTx();
        if (frame.isEmpty())
            continue;
        r.add(tick, frame.toHex());
        ++sent;
        if (sent % board.dropEvery == 0)
            continue;
        const int delay = sent % board.lateEvery == 0 ? 22 : 2;
        pending.append({tick + delay, image.answer(frame), {}});
    }
    r.add(ticks, stateOf(b.master));
    return r;
}

// Plans before every tick, passes the quiet ones up to the next event or the
// next tick with work, and ticks only there.
Record sleepingRun(const QList<Event> &events, int ticks, int *worked)
{
    Bench b;
    install(b);
    Record r;
    int tick = 0;
    connectRecord(b, r, tick);
    int cur = 0;
    *worked = 0;
    while (cur < ticks) {
        int nextEvent = ticks;
        for (const Event &e : events) {
            if (e.tick == cur)
                apply(b, e);
            else if (e.tick > cur)
                nextEvent = std::min(nextEvent, e.tick);
        }
        const int work = cur + b.master.planQuietTicks(at(cur), spacing);
        if (nextEvent <= work) {
            b.master.passQuietTicks(at(nextEvent - 1));
            cur = nextEvent;
            continue;
        }
        b.master.passQuietTicks(at(work - 1));
        tick = work;
        b.master.tick();
        ++*worked;
        const QByteArray frame = b.driver.takeTx();
        if (!frame.isEmpty())
            r.add(tick, frame.toHex());
        cur = work + 1;
    }
    r.add(ticks, stateOf(b.master));
    return r;
}

void changeTab(Bench &b, int tab)
{
    b.master.showTab(tab);
}

} // namespace

Q_DECLARE_METATYPE(Event)

class TestQuietPlan : public QObject
{
    Q_OBJECT

private slots:
    void sameTicksAsTickingEveryTime_data()
    {
        QTest::addColumn<QList<Event>>("outside");
        QTest::addColumn<int>("dropEvery");
        QTest::addColumn<int>("lateEvery");

        QTest::newRow("steady polling, every reply on time") << QList<Event>{} << 1000 << 1000;
        QTest::newRow("time-outs and replies that come in the guard time")
            << QList<Event>{} << 3 << 5;
        QTest::newRow("tab changes, queued write, jump, port reopened")
            << QList<Event>{
                   {57, {}, [](Bench &b) { changeTab(b, 1); }},
                   {83, {}, [](Bench &b) { b.master.queueWrite({2, 77}); }},
                   {131,
                    {},
                    [](Bench &b) {
                        b.requests.at(6)->registerValues = {150};
                        b.requests.at(6)->pending = true;
                        b.master.jumpTo(6);
                    }},
                   {170, {}, [](Bench &b) { b.master.linkReopened(); }},
                   {171, {}, [](Bench &b) { changeTab(b, 0); }},
                   {230, QByteArray::fromHex("ff00"), {}},
                   {300, {}, [](Bench &b) { changeTab(b, 3); }},
               }
            << 4 << 6;
        QTest::newRow("writes and a jump queued while other tabs' entries are stepped over")
            << QList<Event>{
                   {0, {}, [](Bench &b) { changeTab(b, 3); }},
                   {21, {}, [](Bench &b) { b.master.queueWrite({2, 5}); }},
                   {47, {}, [](Bench &b) { b.master.queueWrite({1, 0}); }},
                   {95,
                    {},
                    [](Bench &b) {
                        b.requests.at(6)->registerValues = {7};
                        b.requests.at(6)->pending = true;
                        b.master.jumpTo(6);
                    }},
                   {150, {}, [](Bench &b) { b.master.queueWrite({2, 6}); }},
               }
            << 1000 << 1000;
    }

    void sameTicksAsTickingEveryTime()
    {
        QFETCH(QList<Event>, outside);
        QFETCH(int, dropEvery);
        QFETCH(int, lateEvery);
        const int ticks = 400;
        QList<Event> events;
        const Record ticked = tickedRun(outside, {dropEvery, lateEvery}, ticks, &events);
        int worked = 0;
        const Record slept = sleepingRun(events, ticks, &worked);
        QCOMPARE(slept.lines, ticked.lines);
        QVERIFY2(ticked.lines.size() > 20, qPrintable(ticked.lines.join('\n')));
        // Most ticks only count; the run that sleeps ticks far fewer.
        QVERIFY2(worked < ticks / 2, qPrintable(QString::number(worked)));
    }

    // A plan is made for the master as it is; once something else has moved
    // it (here the scan wait reloaded, as a Connect does), the plan is
    // dropped rather than put over the change.
    void planIsDroppedWhenTheMasterWasChangedMeanwhile()
    {
        Bench b;
        install(b);
        b.master.tick(); // enters the first entry, scan wait under way
        const int planned = b.master.planQuietTicks(at(0), spacing);
        QVERIFY(planned >= 5);
        b.master.reloadScanCountdown(3);
        QCOMPARE(b.master.passQuietTicks(at(planned)), 0);
        QCOMPARE(b.master.countdowns().scan, 3);
        QVERIFY(b.master.planQuietTicks(at(0), spacing) > 0);
        QVERIFY(b.master.passQuietTicks(at(1)) > 0);
    }
};

QTEST_GUILESS_MAIN(TestQuietPlan)
#include "tst_quietplan.moc"
