#include "protocol/mbmidle.h"

#include "protocol/pollingmaster.h"

#include <QMutexLocker>
#include <algorithm>
#include <cstring>

void mbmIdle::onEnter()
{
    PollingMaster *m = fsm;
    QMutexLocker locker(&m->requestLock);
    clearTransaction(*m);
    m->idleConnection = m->connectionId;

    if (m->pollIndex >= m->pollList.size()) {
        // A board that let every request of the pass time out is gone, even
        // on tabs that send too few requests to pass the count threshold.
        const bool allTimedOut = m->passRequests > 0 && m->passTimeouts == m->passRequests;
        const bool online = m->timeoutCount <= 5 && !allTimedOut;
        m->pollIndex = 0;
        m->timeoutCount = 0;
        m->passRequests = 0;
        m->passTimeouts = 0;
        ++m->passNumber;
        m->deliver([m, online] { emit m->isOnline(online); });
        m->passEnded();
    }
    if (m->jumpIndex >= 0) {
        m->pollIndex = m->jumpIndex;
        m->jumpIndex = -1;
    }
    chooseRequest();
    if (m->currentRequest != nullptr)
        m->scanCountdown = m->scanTicks;
}

void mbmIdle::chooseRequest()
{
    PollingMaster *m = fsm;
    m->currentSent = false;
    m->currentIsQueued = !m->pendingWrites.isEmpty();
    if (m->currentIsQueued) {
        const PendingWrite write = m->pendingWrites.takeFirst();
        m->currentWrite = write;
        if (write.opensSequence) {
            m->sequenceRunning = true;
            m->sequenceFailures.clear();
        }
        m->currentRequest = m->pollList.value(write.index, nullptr);
        // A queued read goes out between the polls: the cycle resumes at the
        // entry it would have sent, so nothing is skipped or sent twice.
        if (m->currentRequest != nullptr &&
            m->currentRequest->requestType == ModbusRequest::ReadHoldingRegisters &&
            m->jumpIndex < 0)
            m->jumpIndex = m->pollIndex;
        m->pollIndex = write.index;
    } else {
        m->currentRequest = m->pollList.value(m->pollIndex, nullptr);
    }
    if (!isDue(m->currentRequest, m->polledTabs(), m->currentIsQueued))
        m->currentRequest = nullptr;
}

void mbmIdle::clearTransaction(PollingMaster &m)
{
    m.frameLength = 0;
    m.errorCode = 0;
    m.replyMismatch = false;
    m.exceptionReply = false;
    m.frameUnsent = SendRecord::Unsent::No;
    std::memset(m.frame, 0, sizeof m.frame);
}

bool mbmIdle::isDue(const ModbusRequest *r, int tabs, bool queued)
{
    // A queued write is due by being queued; the request's own mark is the
    // pages' (a block write they marked), which the queued one leaves alone.
    return r != nullptr && forTab(r, tabs, queued) && (queued || !(r->onDemand && !r->pending));
}

// A write of a guarded sequence belongs to no tab once queued: the user
// pressed the button, and an unlock must never wait for a tab change.
bool mbmIdle::forTab(const ModbusRequest *r, int tabs, bool queued)
{
    return queued || r->tabIndex == PollingMaster::EveryTab ||
           (r->tabIndex >= 0 && r->tabIndex < PollingMaster::EveryTab &&
            ((tabs >> r->tabIndex) & 1) != 0);
}

// Post-decrement: the request goes out on idle tick scan + 1, and not before
// the line has been quiet for the guard time. Both count down together;
// neither can get stuck below zero.
bool mbmIdle::countDown(int &scan, int &guard)
{
    const bool scanDone = scan-- <= 0;
    const bool lineQuiet = guard <= 0;
    if (!lineQuiet)
        --guard;
    return scanDone && lineQuiet;
}

// Bytes that arrive while no request is outstanding are thrown away and
// restart the guard time: the line must be quiet before the next request.
void mbmIdle::discardStrayInput()
{
    PollingMaster *m = fsm;
    ByteQueueLocker locker(m->rxQueue);
    if (m->rxQueue.isEmpty())
        return;
    m->rxQueue.clear();
    m->guardCountdown = std::max(m->timeoutTicks, 1);
}

void mbmIdle::process()
{
    PollingMaster *m = fsm;
    if (!m->connected)
        return;
    // Stepping on from the request dropped by a Connect would walk the
    // whole list before the first request of the new connection goes out:
    // long enough for a board finder to give up on a board that answers.
    if (m->connectionChangedSinceIdleChose())
        m->setState(id);
    {
        QMutexLocker locker(&m->requestLock);
        if (!m->connected)
            return;
        // The opening count is read once, here, and the frame is sealed
        // under that same count: a reopen after this look is caught at the
        // next one and by the link, which never writes a frame sealed under
        // an earlier opening.
        if (m->takePortReopening()) {
            m->guardCountdown = 0;
            m->scanCountdown = 0;
            m->portOpenedAgain();
        }
        discardStrayInput();
        const ModbusRequest *r = m->currentRequest;
        if (r == nullptr || !forTab(r, m->polledTabs(), m->currentIsQueued)) {
            ++m->pollIndex;
            m->requestState(id);
            return;
        }
        int scan = m->scanCountdown;
        int guard = m->guardCountdown;
        const bool send = countDown(scan, guard);
        m->scanCountdown = scan;
        m->guardCountdown = guard;
        if (!send)
            return;
        m->transactionConnection = m->connectionId;
        switch (r->requestType) {
        case ModbusRequest::ReadHoldingRegisters:
            m->buildReadRequest();
            break;
        case ModbusRequest::WriteSingleRegister:
            m->buildWriteSingleRequest();
            break;
        default:
            m->buildWriteMultipleRequest();
            break;
        }
        ++m->passRequests;
        m->currentSent = true;
        if (m->currentIsQueued && m->currentWrite.stopsAtFirstFailure)
            ++m->operationFrames[m->currentWrite.ticket];
        m->requestSealed();
        m->setState(m->waitingState.id);
    }
    m->frameSealed();
}
