#include "protocol/mbmwaitingforreply.h"

#include "protocol/pollingmaster.h"
#include "protocol/protocollog.h"

#include <algorithm>

void mbmWaitingForReply::onEnter()
{
    // A time-out shorter than one tick would otherwise never run out.
    fsm->timeoutCountdown = fsm->timeoutTicks > 0 ? fsm->timeoutTicks : 1;
}

void mbmWaitingForReply::onExit()
{
    PollingMaster *m = fsm;
    if (m->transactionIsCurrent())
        m->deliver([m] { emit m->clearModbusInfo(); });
}

void mbmWaitingForReply::process()
{
    PollingMaster *m = fsm;
    // A Disconnect or Connect since the frame went out: whatever comes now
    // is no answer of this connection's, and the request is gone with it.
    if (!m->transactionIsCurrent()) {
        m->setState(m->idleState.id);
        return;
    }
    // A read that went to a port since lost is sent again at once on the
    // port that came back. A write is never repeated: it may have reached
    // the board before the port went, so it runs out its time-out.
    if (m->functionCode == 3 && m->portReopenedSinceTransaction()) {
        m->setState(m->idleState.id);
        return;
    }
    // A write the link never put on the line (the port opened again under
    // it, or the write failed) has no answer to wait for, and the board
    // cannot have taken it.
    if (m->functionCode != 3 && frameNeverLeft()) {
        m->setState(m->errorState.id);
        return;
    }
    drain();
    // What came in is looked at before the deadline: on a loaded machine
    // this tick may run long after its time, and a reply that is complete
    // by now is the answer, however late the tick that finds it.
    const bool complete = m->frameLength == m->expectedLength;
    int countdown = m->timeoutCountdown;
    const bool timedOut = !complete && timeRunsOut(countdown) && responseTimeHasPassed(countdown);
    m->timeoutCountdown = countdown;
    if (complete || timedOut) {
        logWireFrame(timedOut ? "RX (time-out)" : "RX", m->frame, m->frameLength);
        m->frameTap.received(m->frame, m->frameLength, timedOut);
    }
    if (complete)
        m->setState(m->replyState.id);
    else if (timedOut)
        m->setState(m->errorState.id);
}

// The ticks have run out; the time-out has only if the request left the line
// at least the response time-out ago. A link thread held up on a loaded
// machine sends after the tick that sealed the frame: the wait goes on for
// the ticks still missing, rounded up, and a tick at a time while the frame
// has not left at all.
bool mbmWaitingForReply::responseTimeHasPassed(int &countdown)
{
    PollingMaster *m = fsm;
    SendRecord::Clock::time_point leftAt;
    if (!m->sendRecord.hasLeft(m->transactionFrame, &leftAt)) {
        countdown = 1;
        return false;
    }
    const auto missing = leftAt + m->responseSpan - m->tickTime;
    if (missing <= SendRecord::Clock::duration::zero())
        return true;
    countdown = std::max(m->toTicksAtLeast(missing), 1);
    return false;
}

void mbmWaitingForReply::drain()
{
    PollingMaster *m = fsm;
    ByteQueueLocker locker(m->rxQueue);
    while (!m->rxQueue.isEmpty()) {
        const std::uint8_t b = m->rxQueue.pop();
        // Bytes beyond the buffer are dropped; the lengths can then never
        // match and the transaction ends as a time-out.
        if (m->frameLength >= Protocol::FrameSize)
            continue;
        m->frame[m->frameLength++] = b;
        if (m->frameLength == 2 && m->frame[1] > 0x80) {
            m->exceptionReply = true;
            m->expectedLength = 5;
        }
    }
}

bool mbmWaitingForReply::frameNeverLeft()
{
    PollingMaster *m = fsm;
    SendRecord::Clock::time_point leftAt;
    if (!m->sendRecord.hasLeft(m->transactionFrame, &leftAt))
        return false;
    m->frameUnsent = m->sendRecord.unsent(m->transactionFrame);
    return m->frameUnsent != SendRecord::Unsent::No;
}
