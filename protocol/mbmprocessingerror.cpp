/*
 * Ends a failed transaction: it turns the error code, or the link's reason for not sending, into
 * one outcome, records that in the frame tap, signals it and hands it to the queue or poll
 * handling, then returns to idle. Error code 0 also raises the counts by which mbmIdle judges
 * whether the board is online. A reply that fails its checks arrives here with its code and
 * mismatch flag set by mbmProcessingReply::fail().
 */
#include "protocol/mbmprocessingerror.h"

#include "protocol/pollingmaster.h"
#include "protocol/statustext.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <algorithm>

// The macro only marks the texts for translation, so the caller gets the untranslated string and
// has to look it up in the "ModbusMaster" context.
const char *mbmProcessingError::errorText(int code)
{
    switch (code) {
    case 0:
        return QT_TRANSLATE_NOOP("ModbusMaster", "Response timout!");
    case 1:
        return QT_TRANSLATE_NOOP("ModbusMaster", "Illegal function!");
    case 2:
        return QT_TRANSLATE_NOOP("ModbusMaster", "Illegal data address!");
    case 3:
        return QT_TRANSLATE_NOOP("ModbusMaster", "Illegal data value!");
    case 4:
        return QT_TRANSLATE_NOOP("ModbusMaster", "Slave device failure!");
    case 5:
        return QT_TRANSLATE_NOOP("ModbusMaster", "Acknowledge!");
    case 6:
        return QT_TRANSLATE_NOOP("ModbusMaster", "Slave device busy!");
    case 8:
        return QT_TRANSLATE_NOOP("ModbusMaster", "Memory parity error!");
    case 10:
        return QT_TRANSLATE_NOOP("ModbusMaster", "Gateway path unavailable!");
    case 11:
        return QT_TRANSLATE_NOOP("ModbusMaster", "Gateway target device failed to respond!");
    // Set by mbmProcessingReply when a CRC does not match; the lower codes come from the board's
    // exception reply.
    case 100:
        return QT_TRANSLATE_NOOP("ModbusMaster", "Error in CRC!");
    default:
        return QT_TRANSLATE_NOOP("ModbusMaster", "Unknown ERROR!");
    }
}

void mbmProcessingError::process()
{
    PollingMaster *m = fsm;
    if (!m->transactionIsCurrent()) {
        m->setState(m->idleState.id);
        return;
    }
    // The link's reason is looked at first: an unsent request still has the error code 0 that idle
    // cleared it to, and would otherwise be reported as a time-out.
    const Outcome outcome =
        m->frameUnsent != SendRecord::Unsent::No
            ? notSent(m->frameUnsent, m->startAddress)
            : Outcome::fromErrorCode(m->errorCode, m->replyMismatch, m->startAddress,
                                     StatusText::reason(m->errorCode));
    const int function = m->functionCode;
    const QString text = StatusText::of(outcome, function);
    // Nothing went onto the line: no answer can be on its way, and the
    // board's silence says nothing about whether it is there.
    if (outcome.kind != Outcome::NotSent && m->errorCode == 0) {
        // The master's thread reads the counts (countedTimeouts, a Board's
        // pass counts) under the lock.
        QMutexLocker locker(&m->requestLock);
        ++m->timeoutCount;
        // If all requests of a pass end here, idle reports the board offline even below the count
        // limit: 3 requests with 3 time-outs are enough, though 3 is not above 5.
        ++m->passTimeouts;
        // The answer may still be on its way: it must not meet the next request.
        m->guardCountdown = std::max(m->timeoutTicks, 1);
    }
    m->frameTap.outcome(false, outcome.text);
    m->deliver([m, text, outcome, function] {
        emit m->setModbusInfo(text);
        emit m->transactionEnded(outcome, function);
    });
    if (m->currentIsQueued) {
        m->stopFailedOperation(outcome);
        m->finishQueuedWrite(outcome);
    } else
        m->pollRequestFailed(outcome, text);
    // setState() runs the idle state's onEnter() at once, and that chooses the next request by
    // pollIndex, so the index has to move first.
    m->advancePollIndex();
    m->setState(m->idleState.id);
}

Outcome mbmProcessingError::notSent(SendRecord::Unsent why, int address)
{
    Outcome o;
    o.kind = Outcome::NotSent;
    o.address = address;
    o.text = why == SendRecord::Unsent::PortOpenedAgain
                 ? QCoreApplication::translate("ModbusMaster", "not sent: the port opened again")
                 : QCoreApplication::translate("ModbusMaster",
                                               "not sent: the port could not be written");
    return o;
}
