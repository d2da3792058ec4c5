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

    // Frame builders, called by the idle state under requestLock.
    void buildReadRequest();
    void buildWriteSingleRequest();
    void buildWriteMultipleRequest();
    // Engine steps shared by the reply and error states; each takes
    // requestLock for its moment only.
    bool noQueuedWriteLeft();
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
    // The tick thread sleeps while there is no connection.
    bool wantsTicks() const override { return connected; }
    // Ticks that only count are slept through; see QuietPlan.
    int planQuietTicks(Clock::time_point firstTick, Clock::duration spacing) override;
    int passQuietTicks(Clock::time_point now) override;
    void portReopened() override
    {
        ++portOpenings;
        wake();
    }
    // The port has been opened again since the transaction under way was
    // started, or since the idle state last looked: a fresh port carries no
    // late reply, so the cycle restarts at once instead of waiting out a
    // request that went to the lost port and the guard time after it.
    bool portReopenedSinceTransaction() const { return portOpenings != transactionPortOpenings; }
    bool takePortReopening();

    // What the subclass does with the engine's outcomes. decodeReply runs
    // under requestLock after a read reply was stored (and when the
    // connection closes); the others run in the tick thread without it.
    virtual void decodeReply() = 0;
    // Puts the values of a queued write into its request before it is sent.
    virtual void loadQueuedWrite(ModbusRequest *request, const PendingWrite &write);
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

    // Engine states (ids 1 to 4, idle initial).
    mbmIdle idleState;
    mbmWaitingForReply waitingState;
    mbmProcessingReply replyState;
    mbmProcessingError errorState;

    int scanTicks = 6;
    int timeoutTicks = 16;
    // Also reloaded by openConnection from the GUI thread, hence atomic.
    std::atomic<int> scanCountdown{0};
    std::atomic<int> timeoutCountdown{0};
    QList<ModbusRequest *> pollList;
    int pollIndex = 0;
    int jumpIndex = -1;
    QList<PendingWrite> pendingWrites;
    // The current request was taken from pendingWrites: it goes out whatever
    // the tab, so that a started sequence is never split.
    bool currentIsQueued = false;
    // The request taken from pendingWrites for the transaction under way.
    PendingWrite currentWrite;
    // The opening write of a guarded sequence has gone out and its closing
    // write has not been answered yet; failures of its steps so far.
    bool sequenceRunning = false;
    QStringList sequenceFailures;
    ModbusRequest *currentRequest = nullptr;
    std::atomic<int> currentTab{0};
    // A tab whose requests go out on every tab as well (-1: none): the
    // measurement reads, so that a trend or recording runs on while the
    // user calibrates. Set from the master's thread, read by the tick
    // thread.
    void setJoinedTab(int tab) { joinedTabIndex = tab; }
    int joinedTab() const { return joinedTabIndex; }
    // The tabs whose requests go out now, as a mask of bits by tab index.
    int polledTabs() const
    {
        const int tab = currentTab;
        const int joined = joinedTabIndex;
        return (tab >= 0 && tab < EveryTab ? 1 << tab : 0) |
               (joined >= 0 && joined < EveryTab ? 1 << joined : 0);
    }
    std::atomic<bool> connected{false};
    int expectedLength = 0;
    // The number the send record gave the frame of the transaction under way.
    unsigned transactionFrame = 0;
    // The response time-out as a span from the moment the request left the
    // line; set at Connect with the tick counts. The ticks alone decide
    // while it is zero.
    Clock::duration responseSpan{0};
    bool exceptionReply = false;
    int timeoutCount = 0;
    // Counts connections: raised by every Connect and Disconnect. A
    // transaction remembers the one it was started on.
    std::atomic<unsigned> connectionId{0};
    unsigned transactionConnection = 0;
    // The connection on which the idle state last chose its request. A
    // Connect drops the request chosen before it and starts the poll list
    // over, so idle has to choose again on the new connection, from the
    // first entry, instead of stepping on from the dropped one.
    unsigned idleConnection = 0;
    bool connectionChangedSinceIdleChose() const { return idleConnection != connectionId; }
    // Counts the times the link opened its port again; the count when the
    // transaction under way was started, or when idle last took it.
    std::atomic<unsigned> portOpenings{0};
    unsigned transactionPortOpenings = 0;
    // Ticks of line silence still needed before the next request may go out.
    // A reply that came too late for its own request must never be taken for
    // the next one's, so after a time-out, and whenever stray bytes arrive
    // while idle, the line has to stay quiet for a whole response time-out.
    std::atomic<int> guardCountdown{0};
    // Requests sent, and those of them that timed out, in the current pass:
    // a pass in which every request timed out means the board is gone even
    // when the tab sends too few requests to pass the time-out threshold.
    int passRequests = 0;
    int passTimeouts = 0;
    // Counts passes over the poll list; raised whenever one ends, and
    // whenever the values of the pass under way can no longer be taken for
    // one moment (another tab shown).
    unsigned passNumber = 0;
    QMutex requestLock;
    QuietPlan quietPlan;

    // PC side of the link.
    unsigned long scanRateUs = 200000;
    unsigned long responseTimeoutUs = 500000;
    // Quiet time on the line after every frame beyond the silence it needs:
    // for slow or picky receivers. Like the two above, it counts from the
    // next Connect.
    std::chrono::microseconds extraSilence{0};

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

private:
    std::atomic<int> joinedTabIndex{-1};

public:
    // Takes back every queued write of this operation that has not gone out
    // yet; how many. Caller holds requestLock.
    int withdrawWrites(quint64 ticket);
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
