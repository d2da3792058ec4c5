// The ordering rules of the tick-driven state machine: what runs, and when.
#include "protocol/fsm.h"
#include "protocol/fsmstate.h"

#include <QStringList>
#include <QtTest>

namespace {

// Shared by all recording states, so the entries of different states stand in the order of their
// calls.
QStringList journal;

// Writes down each call the machine makes. The entry line also notes which state the machine calls
// current at that moment. The machine is not owned and must outlive the calls; the tests declare
// it before its states.
class RecordingState : public FSMState
{
public:
    RecordingState(int stateId, FSM *owner) : machine(owner) { id = stateId; }
    void process() override
    {
        journal << QStringLiteral("process%1").arg(id);
        // Most states have no action, and calling an empty std::function would throw.
        if (onProcess)
            onProcess(machine);
    }
    void onEnter() override
    {
        journal << QStringLiteral("enter%1(current=%2)").arg(id).arg(machine->currentStateId());
    }
    void onExit() override { journal << QStringLiteral("exit%1").arg(id); }

    FSM *machine;
    std::function<void(FSM *)> onProcess;
};

} // namespace

class TestFsm : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function, so no test sees the entries of another.
    void init() { journal.clear(); }

    void tickWithoutStatesDoesNothing()
    {
        FSM fsm;
        fsm.requestState(1);
        fsm.tick();
        QCOMPARE(fsm.currentStateId(), 0);
        QVERIFY(journal.isEmpty());
    }

    void initialStateIsCurrentWithoutEntry()
    {
        FSM fsm;
        RecordingState one(1, &fsm), two(2, &fsm);
        // The initial state becomes current at once and its onEnter() is not called, so it cannot
        // rely on anything set up there.
        fsm.addState(&one, true);
        fsm.addState(&two, false);
        QCOMPARE(fsm.registeredStates(), 2);
        QCOMPARE(fsm.currentStateId(), one.id);
        fsm.tick();
        QCOMPARE(journal, QStringList{"process1"});
    }

    void setStateRunsExitThenEntryWhileOldStateIsCurrent()
    {
        FSM fsm;
        RecordingState one(1, &fsm), two(2, &fsm);
        fsm.addState(&one, true);
        fsm.addState(&two, false);
        // Takes effect within the call, without a tick. The id changes only after onEnter()
        // returns, which is why the entry still sees state 1.
        fsm.setState(2);
        QCOMPARE(journal, (QStringList{"exit1", "enter2(current=1)"}));
        QCOMPARE(fsm.currentStateId(), two.id);
    }

    void selfTransitionRunsExitAndEntry()
    {
        FSM fsm;
        RecordingState one(1, &fsm);
        fsm.addState(&one, true);
        // Asking for the current state is no shortcut: it is left and entered again.
        fsm.setState(1);
        QCOMPARE(journal, (QStringList{"exit1", "enter1(current=1)"}));
    }

    void requestAppliedBeforeTheHandlerOfTheNextTick()
    {
        FSM fsm;
        RecordingState one(1, &fsm), two(2, &fsm);
        fsm.addState(&one, true);
        fsm.addState(&two, false);
        one.onProcess = [](FSM *m) { m->requestState(2); };
        // This tick only stores the request. The next one applies it before choosing a handler, so
        // exit, entry and process2 all fall in that tick.
        fsm.tick();
        QCOMPARE(fsm.currentStateId(), one.id);
        fsm.tick();
        QCOMPARE(journal, (QStringList{"process1", "exit1", "enter2(current=1)", "process2"}));
        QCOMPARE(fsm.requestedStateId(), 0);
    }

    void setStateInsideHandlerRunsNewHandlerOnlyNextTick()
    {
        FSM fsm;
        RecordingState one(1, &fsm), two(2, &fsm);
        fsm.addState(&one, true);
        fsm.addState(&two, false);
        // The change happens inside the handler of state 1, but the tick has already run its one
        // handler, so process2 waits for the next.
        one.onProcess = [](FSM *m) { m->setState(2); };
        fsm.tick();
        QCOMPARE(journal, (QStringList{"process1", "exit1", "enter2(current=1)"}));
        fsm.tick();
        QCOMPARE(journal.last(), QStringLiteral("process2"));
    }

    // A state entered with setState after a requestState in the same tick
    // never runs its handler: the request wins at the next tick.
    void pendingRequestOverridesImmediateChange()
    {
        FSM fsm;
        RecordingState one(1, &fsm), two(2, &fsm), three(3, &fsm);
        fsm.addState(&one, true);
        fsm.addState(&two, false);
        fsm.addState(&three, false);
        // setState() leaves the stored request standing. State 2 is entered in the first tick,
        // then left for state 3 in the second before its handler gets a turn.
        one.onProcess = [](FSM *m) {
            m->requestState(3);
            m->setState(2);
        };
        fsm.tick();
        fsm.tick();
        QVERIFY(!journal.contains("process2"));
        QCOMPARE(fsm.currentStateId(), three.id);
        QCOMPARE(journal.last(), QStringLiteral("process3"));
    }

    void unknownIdClearsRequestAndKeepsState()
    {
        FSM fsm;
        RecordingState one(1, &fsm);
        fsm.addState(&one, true);
        // No state has id 7. The journal holds no exit1, so the current state is not left for a
        // target that does not exist.
        fsm.requestState(7);
        fsm.tick();
        QCOMPARE(fsm.currentStateId(), one.id);
        QCOMPARE(fsm.requestedStateId(), 0);
        QCOMPARE(journal, QStringList{"process1"});
    }

    void secondRequestWins()
    {
        FSM fsm;
        RecordingState one(1, &fsm), two(2, &fsm), three(3, &fsm);
        fsm.addState(&one, true);
        fsm.addState(&two, false);
        fsm.addState(&three, false);
        // Only one request is kept: 3 replaces 2 before a tick has looked at it.
        fsm.requestState(2);
        fsm.requestState(3);
        fsm.tick();
        QCOMPARE(fsm.currentStateId(), three.id);
        // Joined first, because an entry reads "enter2(current=1)": contains() on the list
        // compares whole entries and would never find "enter2".
        QVERIFY(!journal.join(',').contains("enter2"));
    }
};

QTEST_GUILESS_MAIN(TestFsm)
#include "tst_fsm.moc"
