/*
 * Checks a received frame against the request that went out and ends the transaction as a success
 * or a failure. The slave address comes first, then a five-byte exception reply or the normal
 * reply for functions 3, 6 and 16. A good read is stored in the request and decoded under the
 * request lock; a good write is reported to the queue or the poll handling. Both successes finish
 * in commonSuccess(), while a failed check goes through fail() to the error state.
 */
#include "protocol/mbmprocessingreply.h"

#include "protocol/crc16.h"
#include "protocol/pollingmaster.h"
#include "protocol/statustext.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <cstring>

namespace {

int word(const std::uint8_t *frame, int at)
{
    return frame[at] << 8 | frame[at + 1];
}

// Each byte is widened to quint32 before the shift: as a plain int, a first byte of 0x80 or more
// shifted by 24 would reach the sign bit.
quint32 quad(const std::uint8_t *frame, int at)
{
    return quint32(frame[at]) << 24 | quint32(frame[at + 1]) << 16 | quint32(frame[at + 2]) << 8 |
           quint32(frame[at + 3]);
}

} // namespace

void mbmProcessingReply::process()
{
    PollingMaster *m = fsm;
    if (!m->transactionIsCurrent()) {
        m->setState(m->idleState.id);
        return;
    }
    // Address, function and echoed fields are compared before the CRC, so a damaged byte in one of
    // them ends as code 0, a mismatch, and not as code 100.
    if (m->frame[0] != m->transactionSlave)
        return fail(0);
    if (m->exceptionReply && m->frameLength == 5) {
        checkException();
        return;
    }
    if (m->frame[1] != m->functionCode)
        return fail(0);
    switch (m->functionCode) {
    case 6:
        if (checkWriteEcho(true))
            writeSuccess();
        break;
    case 16:
        if (checkWriteEcho(false))
            writeSuccess();
        break;
    case 3:
        if (checkRead())
            readSuccess();
        break;
    default:
        fail(0);
    }
}

void mbmProcessingReply::checkException()
{
    PollingMaster *m = fsm;
    // An exception reply carries the function with its top bit set: a refused read comes back as
    // 0x83, and 0x83 - 0x80 = 3.
    if (m->frame[1] - 0x80 != m->functionCode)
        return fail(0);
    fail(crcMatches(3) ? m->frame[2] : 100);
}

// Function 6 echoes address and value; function 16 echoes address and count.
// Both are compared as the 16 bits that went out.
bool mbmProcessingReply::checkWriteEcho(bool withValue)
{
    PollingMaster *m = fsm;
    const int second = withValue ? m->singleValue : m->registerCount;
    if (word(m->frame, 2) != (m->startAddress & 0xFFFF) || word(m->frame, 4) != (second & 0xFFFF)) {
        fail(0);
        return false;
    }
    if (!crcMatches(6)) {
        fail(100);
        return false;
    }
    return true;
}

bool mbmProcessingReply::checkRead()
{
    PollingMaster *m = fsm;
    // The byte count must agree before the CRC is looked for, because the CRC's place depends on
    // it: for 2 registers the count is 4, so 7 bytes are covered and the CRC is at 7 and 8.
    if (m->frame[2] != m->byteCount) {
        fail(0);
        return false;
    }
    if (!crcMatches(m->byteCount + 3)) {
        fail(100);
        return false;
    }
    return true;
}

// The first CRC byte on the wire is the CRC's low byte, which crc16() returns
// in its upper half.
bool mbmProcessingReply::crcMatches(int covered) const
{
    const std::uint8_t *f = fsm->frame;
    // The same number serves as the length summed and as the index of the first CRC byte, which
    // follows directly.
    return word(f, covered) == crc16(f, static_cast<std::uint16_t>(covered));
}

void mbmProcessingReply::storeReadData()
{
    PollingMaster *m = fsm;
    ModbusRequest *r = m->currentRequest;
    const int registers = m->byteCount / 2;
    r->answered = true;
    r->answeredPass = m->passNumber;
    switch (r->readFormat) {
    case ModbusRequest::Float32:
        // A value needs both of its registers: with 5 registers, i = 0 and 1 pass and i = 2 stops
        // at 5 < 5, so the odd register is left out. Entries beyond the reply keep their earlier
        // values.
        for (int i = 0; i < r->floatValues.size() && 2 * i + 1 < registers; ++i) {
            const quint32 bits = quad(m->frame, 3 + 4 * i);
            float value;
            // Copies the bit pattern instead of converting the number: registers 0x4120 and 0x0000
            // become 10.0.
            std::memcpy(&value, &bits, sizeof value);
            r->floatValues[i] = value;
        }
        break;
    case ModbusRequest::UInt32:
        for (int i = 0; i < r->uintValues.size() && 2 * i + 1 < registers; ++i)
            r->uintValues[i] = quad(m->frame, 3 + 4 * i);
        break;
    default:
        for (int i = 0; i < r->registerValues.size() && i < registers; ++i)
            r->registerValues[i] = word(m->frame, 3 + 2 * i);
        break;
    }
}

void mbmProcessingReply::readSuccess()
{
    PollingMaster *m = fsm;
    {
        QMutexLocker locker(&m->requestLock);
        // A Disconnect may have come while the reply was checked: its data
        // must reach neither the request nor the pages.
        if (!m->transactionIsCurrent()) {
            m->setState(m->idleState.id);
            return;
        }
        storeReadData();
        m->decodeReply();
    }
    const Outcome outcome{Outcome::Ok, 0, m->startAddress, QString()};
    const QString text = StatusText::of(outcome, 3);
    m->deliver([m, text, outcome] {
        emit m->setModbusInfo(text);
        emit m->transactionEnded(outcome, 3);
    });
    commonSuccess();
}

void mbmProcessingReply::writeSuccess()
{
    PollingMaster *m = fsm;
    const Outcome outcome{Outcome::Ok, 0, m->startAddress, QString()};
    const int function = m->functionCode;
    const QString text = StatusText::of(outcome, function);
    m->deliver([m, text, outcome, function] {
        emit m->setModbusInfo(text);
        emit m->transactionEnded(outcome, function);
    });
    if (m->currentIsQueued)
        m->finishQueuedWrite(outcome);
    else
        m->pollWriteAnswered();
    commonSuccess();
}

void mbmProcessingReply::commonSuccess()
{
    PollingMaster *m = fsm;
    m->frameTap.outcome(true, QString());
    m->advancePollIndex();
    {
        // Read by the master's thread (countedTimeouts) under the lock.
        QMutexLocker locker(&m->requestLock);
        // Any good reply starts the count again, so the limit tested in idle is for time-outs with
        // no success between them.
        m->timeoutCount = 0;
    }
    m->deliver([m] { emit m->isOnline(true); });
    // Idle is entered at the start of the next tick, whereas fail() changes state at once.
    m->requestState(m->idleState.id);
}

// The state has already changed when this returns, so the caller must stop working on the reply;
// the check methods return false for that reason.
void mbmProcessingReply::fail(int code)
{
    fsm->errorCode = code;
    // Every failure found in a reply that came is one: only the waiting
    // state's time-out is a missing reply.
    fsm->replyMismatch = code == 0;
    fsm->setState(fsm->errorState.id);
}
