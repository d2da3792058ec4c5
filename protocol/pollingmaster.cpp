#include "protocol/pollingmaster.h"

#include "protocol/linesilence.h"

#include <QMutexLocker>
#include <algorithm>

PollingMaster::PollingMaster()
{
    FSMState *engineStates[] = {&idleState, &waitingState, &replyState, &errorState};
    for (int i = 0; i < 4; ++i) {
        engineStates[i]->id = i + 1;
        engineStates[i]->fsm = this;
        addState(engineStates[i], i == 0);
    }
}

int PollingMaster::silenceTicks() const
{
    const auto silence = LineSilence::between(static_cast<unsigned>(baudRate)) + extraSilence;
    return std::max(toTicksAtLeast(silence) - TicksAfterReply, 0);
}

int PollingMaster::withdrawWrites(quint64 ticket)
{
    int withdrawn = 0;
    bool openingQueued = false;
    // Chosen by the idle state, not sent yet: it goes back to where it was.
    if (currentIsQueued && !currentSent && currentRequest != nullptr &&
        currentWrite.ticket == ticket) {
        currentRequest = nullptr;
        currentIsQueued = false;
        openingQueued = currentWrite.opensSequence;
        ++withdrawn;
    }
    for (const PendingWrite &w : qAsConst(pendingWrites))
        openingQueued = openingQueued || (w.ticket == ticket && w.opensSequence);
    // Once the opening write has gone out the board may be unlocked: the
    // closing write stays queued.
    for (int i = pendingWrites.size() - 1; i >= 0; --i) {
        const PendingWrite &w = pendingWrites.at(i);
        if (w.ticket != ticket || (!openingQueued && w.closesSequence && !w.opensSequence))
            continue;
        pendingWrites.removeAt(i);
        ++withdrawn;
    }
    // A sequence of this operation with nothing left to close it ends here:
    // nothing may wait for it.
    bool closingLeft = false;
    for (const PendingWrite &w : qAsConst(pendingWrites))
        closingLeft = closingLeft || w.ticket == ticket;
    if (sequenceRunning && currentWrite.ticket == ticket && !closingLeft) {
        sequenceRunning = false;
        sequenceFailures.clear();
    }
    return withdrawn;
}

void PollingMaster::stopFailedOperation(const Outcome &outcome)
{
    QMutexLocker locker(&requestLock);
    const PendingWrite &failed = currentWrite;
    if (!currentIsQueued || !failed.stopsAtFirstFailure || failed.closesSequence)
        return;
    const bool keepClosing = !failed.opensSequence || mayHaveUnlocked(outcome);
    for (int i = pendingWrites.size() - 1; i >= 0; --i) {
        const PendingWrite &w = pendingWrites.at(i);
        if (w.ticket == failed.ticket && !(keepClosing && w.closesSequence))
            pendingWrites.removeAt(i);
    }
    if (!keepClosing) {
        sequenceRunning = false;
        sequenceFailures.clear();
    }
}

void PollingMaster::step()
{
    QMutexLocker locker(&requestLock);
    FSM::step();
}

int PollingMaster::planQuietTicks(Clock::time_point firstTick, Clock::duration spacing)
{
    QMutexLocker locker(&requestLock);
    return quietPlan.make(*this, firstTick, spacing);
}

int PollingMaster::passQuietTicks(Clock::time_point now)
{
    QMutexLocker locker(&requestLock);
    return quietPlan.pass(*this, now);
}

bool PollingMaster::takePortReopening()
{
    const unsigned now = portOpenings();
    if (now == transactionPortOpenings)
        return false;
    transactionPortOpenings = now;
    return true;
}

bool PollingMaster::noQueuedWriteLeft()
{
    QMutexLocker locker(&requestLock);
    return pendingWrites.isEmpty();
}

void PollingMaster::advancePollIndex()
{
    QMutexLocker locker(&requestLock);
    ++pollIndex;
}

// The waiting state's countdown is left alone: the engine reloads it when it
// next sends, and a transaction under way is dropped by the connection count.
void PollingMaster::startConnection()
{
    quietPlan.pass(*this, Clock::now());
    scanTicks = std::max(toTicks(scanRateUs), silenceTicks());
    scanCountdown = scanTicks;
    // A reply may come up to the whole time-out after the request left: the
    // time-out, and the guard time after it, are never shorter than asked.
    responseSpan = std::chrono::microseconds(responseTimeoutUs);
    timeoutTicks = toTicksAtLeast(responseSpan);
    dropQueuedWrites();
    guardCountdown = 0;
    ++connectionId;
}

int PollingMaster::endConnection()
{
    // The ticks slept through up to now happened on this connection.
    quietPlan.pass(*this, Clock::now());
    connected = false;
    ++connectionId;
    const int dropped = dropQueuedWrites();
    wake();
    return dropped;
}

int PollingMaster::dropQueuedWrites()
{
    writesDropping();
    int dropped = pendingWrites.size();
    pendingWrites.clear();
    for (ModbusRequest *r : qAsConst(pollList)) {
        if (r->requestType != ModbusRequest::ReadHoldingRegisters && r->pending) {
            r->pending = false;
            ++dropped;
        }
    }
    jumpIndex = -1;
    currentRequest = nullptr;
    currentIsQueued = false;
    sequenceRunning = false;
    sequenceFailures.clear();
    return dropped;
}

void PollingMaster::discardLineBuffers()
{
    {
        ByteQueueLocker locker(txQueue);
        txQueue.clear();
    }
    ByteQueueLocker locker(rxQueue);
    rxQueue.clear();
}
