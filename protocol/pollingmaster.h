#pragma once

#include "protocol/mbmidle.h"
#include "protocol/mbmprocessingerror.h"
#include "protocol/mbmprocessingreply.h"
#include "protocol/mbmwaitingforreply.h"
#include "protocol/modbus.h"
#include "protocol/modbusrequest.h"
#include "protocol/outcome.h"
#include "protocol/pendingwrite.h"
#include "protocol/quietplan.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>

// A Modbus RTU master that polls a list of requests, one tab's worth at a
// time, and sends queued writes ahead of the cycle. Its four states run in
// the tick thread; what a board's registers mean is left to a subclass,
// which builds the poll list, decodes the stored replies and reports the
// outcome of writes. requestLock guards what the tick thread shares with the
// thread the master lives in.
class PollingMaster : public Modbus
{
    Q_OBJECT
public:
    // Requests of this tab go out whatever tab is shown.
    static constexpr int EveryTab = 5;

    PollingMaster();

    // Frame builders, called by the idle state under requestLock. A queued
    // write's frame carries the address and values it was queued with.
    void buildReadRequest();
    void buildWriteSingleRequest();
    void buildWriteMultipleRequest();
    // Engine steps shared by the reply and error states; each takes
    // requestLock for its moment only.
    bool noQueuedWriteLeft();
    // A step of an operation's sequence failed (the write under way): the
    // later steps are dropped in this same tick, before the next request
    // is chosen, but for the closing write when the board may be unlocked.
    void stopFailedOperation(const Outcome &outcome);
    void advancePollIndex();
    // The transaction under way was started on the connection that is open
    // now; false once a Disconnect or Connect came after its frame was built.
    bool transactionIsCurrent() const { return connected && transactionConnection == connectionId; }
    // Runs emitSignal in the master's own thread. From the tick thread it is
    // queued and dropped on delivery if the connection of the transaction it
    // reports on has been closed meanwhile, so nothing of an earlier
    // connection reaches the pages.
    template <typename Emit> void deliver(Emit emitSignal);
    // Microseconds to ticks of this machine's period: whole ticks for the
    // scan wait, so the poll keeps its pace; rounded up for waits that must
    // last at least the time given.
    int toTicks(unsigned long microseconds) const
    {
        return wholeTicksIn(std::chrono::microseconds(microseconds));
    }
    int toTicksAtLeast(Clock::duration span) const { return ticksLasting(span); }
    // After a reply the line must stay silent before the next request; the
    // ticks the engine spends after a reply (the waiting state sees it
    // complete, the reply state checks it) already count towards that, and
    // the scan wait is never shorter than the rest. At the window's tick the
    // two ticks always cover it.
    static constexpr int TicksAfterReply = 2;
    int silenceTicks() const;
    // The first register of the write under way.
    int writeAddress() const;
    // The tick thread sleeps while there is no connection.
    bool wantsTicks() const override { return connected; }
    // Ticks that only count are slept through; see QuietPlan.
    int planQuietTicks(Clock::time_point firstTick, Clock::duration spacing) override;
    int passQuietTicks(Clock::time_point now) override;

protected:
    void portReopened() override { wake(); }
    void step() override;

public:
    // The port has been opened again since the transaction under way was
    // started, or since the idle state last looked: a fresh port carries no
    // late reply, so the cycle restarts at once instead of waiting out a
    // request that went to the lost port and the guard time after it.
    bool portReopenedSinceTransaction() const { return portOpenings() != transactionPortOpenings; }
    bool takePortReopening();

    // What the subclass does with the engine's outcomes. decodeReply runs
    // after a read reply was stored (and when the connection closes); the
    // others run in the tick thread. All of them under requestLock, which
    // the tick thread holds for its whole step.
    virtual void decodeReply() = 0;
    // What became of a queued write (or a read queued ahead).
    virtual void finishQueuedWrite(const Outcome &outcome) = 0;
    // A write of the poll list (not a queued one) has been answered.
    virtual void pollWriteAnswered() {}
    // A request of the poll list failed; `text` is the status text shown.
    virtual void pollRequestFailed(const Outcome &outcome, const QString &text)
    {
        Q_UNUSED(outcome)
        Q_UNUSED(text)
    }
    // Every queued write, and every write of the poll list not yet answered,
    // is about to be dropped (the connection ends or the port opened
    // again). Under requestLock, before anything is cleared.
    virtual void writesDropping() {}
    // The link opened its port again: the device behind it may be another
    // one. Runs in the tick thread under requestLock, before anything more
    // goes out.
    virtual void portOpenedAgain() {}
    // A pass over the poll list has ended. Under requestLock.
    virtual void passEnded() {}
    // The frame of the request under way has been sealed for the link.
    // Under requestLock, in the tick thread.
    virtual void requestSealed() {}

    // The tabs whose requests go out now, as a mask of bits by tab index.
    int polledTabs() const
    {
        const int tab = currentTab;
        const int joined = joinedTabIndex;
        return (tab >= 0 && tab < EveryTab ? 1 << tab : 0) |
               (joined >= 0 && joined < EveryTab ? 1 << joined : 0);
    }
    // A tab whose requests go out on every tab as well (-1: none): the
    // measurement reads, so that a trend or recording runs on while the
    // user calibrates. Set from the master's thread, read by the tick
    // thread.
    void setJoinedTab(int tab) { joinedTabIndex = tab; }
    int joinedTab() const { return joinedTabIndex; }
    // The tab shown: its requests go out, besides those of EveryTab and
    // the joined tab. A change starts the pass's values over (passNumber).
    int shownTab() const { return currentTab; }
    void showTab(int tab);

    // What whoever watches the engine from outside may ask or hand it. The
    // calls on the poll list, the queue and the jump take requestLock for
    // their moment only (callers must not hold it), so they are safe from
    // any thread; the tick counts and countdowns are set only on a machine
    // driven by hand, with no tick thread.

    // The engine's states by id: the idle one is the initial state.
    enum StateId { Idle = 1, WaitingForReply = 2, ProcessingReply = 3, ProcessingError = 4 };
    bool isConnected() const { return connected; }
    // What one request of the poll list holds, copied under requestLock.
    struct RequestValues
    {
        int requestType = 0;
        int slaveId = 0;
        int startAddress = 0;
        unsigned registerCount = 0;
        int readFormat = 0;
        bool pending = false;
        bool answered = false;
        QList<float> floatValues;
        QList<int> registerValues;
        QList<quint32> uintValues;
    };
    int pollListSize();
    RequestValues requestValues(int index);
    // Stores the three value lists in request `index` as a reply to it
    // would: answered in the pass under way. The other fields are ignored.
    void injectReply(int index, const RequestValues &reply);
    // Stores the three value lists in request `index` without a reply: the
    // values a page stages in a write before it is marked.
    void stageValues(int index, const RequestValues &values);
    // Polls these requests from the first one on; they stay the caller's.
    void replacePollList(const QList<ModbusRequest *> &list);
    // Writes still to go out: queued ahead of the cycle, marked in the poll
    // list, a jump staged, and whether a guarded sequence is under way.
    struct WriteBacklog
    {
        int queued = 0;
        int marked = 0;
        bool jumpStaged = false;
        bool sequenceRunning = false;
    };
    WriteBacklog writeBacklog();
    QList<PendingWrite> queuedWrites();
    void queueWrite(const PendingWrite &write);
    // The entry the idle state goes to next instead of stepping on (-1:
    // none); jumpTo stages it.
    int jumpTarget();
    void jumpTo(int index);
    // The entry of the poll list the engine stands at.
    int pollPosition();
    // Makes entry `index` the transaction under way, as idle does when it
    // chooses it; for a machine driven by hand.
    void takeRequest(int index);
    // Time-outs counted towards the offline verdict of the pass under way.
    int countedTimeouts();

    // The engine's tick counts. Connect sets them from the PC-side
    // settings below; a machine driven by hand, with no Connect, sets them
    // itself.
    int scanWaitTicks() const { return scanTicks; }
    int responseTimeoutTicks() const { return timeoutTicks; }
    void setScanWaitTicks(int ticks) { scanTicks = ticks; }
    void setResponseTimeoutTicks(int ticks) { timeoutTicks = ticks; }
    void setResponseSpan(Clock::duration span) { responseSpan = span; }
    // The countdowns of the state under way, for a check of the quiet-tick
    // plan against ticking every time.
    struct Countdowns
    {
        int scan = 0;
        int timeout = 0;
        int guard = 0;
    };
    Countdowns countdowns() const { return {scanCountdown, timeoutCountdown, guardCountdown}; }
    // Reloads the scan wait as a Connect does (from the master's thread).
    void reloadScanCountdown(int ticks) { scanCountdown = ticks; }
    // The connected flag alone, for a machine driven by hand with no port:
    // openConnection and closeConnection do the rest of a Connect.
    void markConnected(bool on) { connected = on; }

    // PC side of the link, counting from the next Connect. Set and read in
    // the master's thread.
    unsigned long scanRate() const { return scanRateUs; }
    void setScanRate(unsigned long microseconds) { scanRateUs = microseconds; }
    unsigned long responseTimeout() const { return responseTimeoutUs; }
    void setResponseTimeout(unsigned long microseconds) { responseTimeoutUs = microseconds; }

signals:
    void isOnline(bool b);

protected:
    // The engine's part of Connect: countdowns from the PC-side settings,
    // nothing queued, a new connection count. Caller holds requestLock.
    void startConnection();
    // The engine's part of Disconnect; how many writes were dropped. Caller
    // holds requestLock.
    int endConnection();
    // Clears the queue and the marked block writes; how many writes were
    // still waiting to go out. Caller holds requestLock.
    int dropQueuedWrites();
    void discardLineBuffers();
    // Takes back every queued write of this operation that has not gone out
    // yet, the one chosen to go next included; how many. The closing write
    // of a sequence whose opening write went out stays, so the board is not
    // left unlocked. Caller holds requestLock.
    int withdrawWrites(quint64 ticket);
    // Frames sealed so far for the writes of an operation (queued to stop
    // at their first failure), and the end of that count. Caller holds
    // requestLock.
    int framesSealedFor(quint64 ticket) const { return operationFrames.value(ticket); }
    void forgetOperation(quint64 ticket) { operationFrames.remove(ticket); }
    // Whether the opening write of a guarded sequence that failed with
    // `outcome` may still have unlocked the board: it went out and no
    // answer says the board refused it.
    static bool mayHaveUnlocked(const Outcome &outcome) { return outcome.unanswered(); }

    // Shared with the board's subclass. requestLock guards every field
    // below that both the tick thread and the master's thread touch; the
    // comment of each says who writes it when it is not that. The tick
    // thread holds it for each whole tick, so that the master's thread never
    // changes the transaction under way halfway through a step (a
    // Disconnect clearing the request a state is reading); recursive, since
    // the states call the engine's own locking calls.
    QRecursiveMutex requestLock;
    // Built and rebuilt by the subclass in the master's thread, read by the
    // tick thread; the requests' fields are read and written by both.
    QList<ModbusRequest *> pollList;
    // Tick thread; reset by Connect and Disconnect.
    int pollIndex = 0;
    // Master's thread (a marked block write); taken by the tick thread.
    int jumpIndex = -1;
    // Appended by the master's thread, taken by the tick thread.
    QList<PendingWrite> pendingWrites;
    // Tick thread: the current request was taken from pendingWrites: it goes
    // out whatever the tab, so that a started sequence is never split.
    bool currentIsQueued = false;
    // Tick thread: the request taken from pendingWrites for the transaction
    // under way.
    PendingWrite currentWrite;
    // Tick thread, under requestLock: the frame of the request chosen has
    // been sealed; until then withdrawWrites may still take it back.
    bool currentSent = false;
    // Under requestLock: frames sealed by ticket, for operations only.
    QHash<quint64, int> operationFrames;
    // Tick thread: the opening write of a guarded sequence has gone out and
    // its closing write has not been answered yet; failures of its steps so
    // far. Cleared by the master's thread when its writes are dropped.
    bool sequenceRunning = false;
    QStringList sequenceFailures;
    // Tick thread; cleared by Connect and Disconnect.
    ModbusRequest *currentRequest = nullptr;
    // Written by the master's thread, read by the tick thread.
    std::atomic<int> currentTab{0};
    // Written by the master's thread (Connect, Disconnect), read by both.
    std::atomic<bool> connected{false};
    // Counts connections: raised by every Connect and Disconnect (master's
    // thread). A transaction remembers the one it was started on.
    std::atomic<unsigned> connectionId{0};
    // Tick thread: counts passes over the poll list; raised whenever one
    // ends, and (master's thread) whenever the values of the pass under way
    // can no longer be taken for one moment (another tab shown).
    unsigned passNumber = 0;
    // Tick thread, under requestLock: requests timed out in this pass.
    int passTimeouts = 0;
    QuietPlan quietPlan;
    // Tick thread; also reloaded by Connect from the master's thread, hence
    // atomic.
    std::atomic<int> scanCountdown{0};
    std::atomic<int> timeoutCountdown{0};
    // Tick thread: the reply under way is an exception reply.
    bool exceptionReply = false;
    // Tick thread: why the frame of the write under way never reached the
    // line (No: it did, or it has not been taken yet).
    SendRecord::Unsent frameUnsent = SendRecord::Unsent::No;
    // PC side of the link, master's thread: read at Connect.
    unsigned long scanRateUs = 200000;
    unsigned long responseTimeoutUs = 500000;
    // Quiet time on the line after every frame beyond the silence it needs:
    // for slow or picky receivers.
    std::chrono::microseconds extraSilence{0};

private:
    // The states, the tick-by-tick sleep plan and the tick thread reach the
    // engine's own fields.
    friend class mbmIdle;
    friend class mbmWaitingForReply;
    friend class mbmProcessingReply;
    friend class mbmProcessingError;
    friend class QuietPlan;
    friend class Timer;

    // Engine states (ids 1 to 4, idle initial).
    mbmIdle idleState;
    mbmWaitingForReply waitingState;
    mbmProcessingReply replyState;
    mbmProcessingError errorState;

    // Tick counts, set at Connect in the master's thread under requestLock
    // and read by the tick thread.
    int scanTicks = 6;
    int timeoutTicks = 16;
    // Tick thread only, from here to passRequests, unless said otherwise.
    int expectedLength = 0;
    // The number the send record gave the frame of the transaction under way.
    unsigned transactionFrame = 0;
    // The response time-out as a span from the moment the request left the
    // line; set at Connect (master's thread) with the tick counts. The ticks
    // alone decide while it is zero.
    Clock::duration responseSpan{0};
    int timeoutCount = 0;
    unsigned transactionConnection = 0;
    // The connection on which the idle state last chose its request. A
    // Connect drops the request chosen before it and starts the poll list
    // over, so idle has to choose again on the new connection, from the
    // first entry, instead of stepping on from the dropped one.
    unsigned idleConnection = 0;
    bool connectionChangedSinceIdleChose() const { return idleConnection != connectionId; }
    // The port-opening count when the transaction under way was started, or
    // when idle last took it.
    unsigned transactionPortOpenings = 0;
    // Ticks of line silence still needed before the next request may go out.
    // A reply that came too late for its own request must never be taken for
    // the next one's, so after a time-out, and whenever stray bytes arrive
    // while idle, the line has to stay quiet for a whole response time-out.
    // Tick thread; cleared by Connect.
    std::atomic<int> guardCountdown{0};
    // Requests sent in the current pass: a pass in which every request timed
    // out means the board is gone even when the tab sends too few requests
    // to pass the time-out threshold.
    int passRequests = 0;
    std::atomic<int> joinedTabIndex{-1};
};

template <typename Emit> void PollingMaster::deliver(Emit emitSignal)
{
    if (QThread::currentThread() == thread()) {
        emitSignal();
        return;
    }
    const unsigned from = transactionConnection;
    QMetaObject::invokeMethod(
        this,
        [this, from, emitSignal] {
            if (from == connectionId)
                emitSignal();
        },
        Qt::QueuedConnection);
}
