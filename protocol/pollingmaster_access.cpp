/*
 * Lets outside code inspect and steer the polling engine by editing the state its builders work
 * from. Readers copy counts, indexes and values out, so callers hold no reference into the poll
 * list. Changes to the tab, the list, the write queue or the jump end in wake(), while injected
 * replies, staged values and a taken request wake nothing.
 */
#include "protocol/pollingmaster.h"
#include "protocol/unsharedcopy.h"

#include <QMutexLocker>

// What the engine gives whoever watches it from outside. Every call takes
// requestLock, so the tick thread never sees half of a change nor hands out
// half of one.

// Values of the pass under way were read for the tab shown before: they
// make no sample of one moment with those read after the change.
void PollingMaster::showTab(int tab)
{
    {
        QMutexLocker locker(&requestLock);
        ++passNumber;
    }
    currentTab = tab;
    wake();
}

int PollingMaster::pollListSize()
{
    QMutexLocker locker(&requestLock);
    return pollList.size();
}

PollingMaster::RequestValues PollingMaster::requestValues(int index)
{
    QMutexLocker locker(&requestLock);
    const ModbusRequest *r = pollList.at(index);
    // Filled by position, so this order must follow the declaration of RequestValues.
    return {r->requestType, r->slaveId,  r->startAddress, r->registerCount,  r->readFormat,
            r->pending,     r->answered, r->floatValues,  r->registerValues, r->uintValues};
}

void PollingMaster::injectReply(int index, const RequestValues &reply)
{
    QMutexLocker locker(&requestLock);
    ModbusRequest *r = pollList.at(index);
    r->floatValues = reply.floatValues;
    r->registerValues = reply.registerValues;
    r->uintValues = reply.uintValues;
    r->answered = true;
    // Ties the values to the current pass: after showTab() moves passNumber from 4 to 5, a reply
    // stamped 4 no longer matches.
    r->answeredPass = passNumber;
}

// Leaves pending and answered alone, so staging by itself neither marks a write nor counts as a
// reply.
void PollingMaster::stageValues(int index, const RequestValues &values)
{
    QMutexLocker locker(&requestLock);
    ModbusRequest *r = pollList.at(index);
    r->floatValues = values.floatValues;
    r->registerValues = values.registerValues;
    r->uintValues = values.uintValues;
}

void PollingMaster::replacePollList(const QList<ModbusRequest *> &list)
{
    {
        QMutexLocker locker(&requestLock);
        // Only pointers are replaced; the old requests are not deleted here.
        pollList = list;
        pollIndex = 0;
    }
    wake();
}

PollingMaster::WriteBacklog PollingMaster::writeBacklog()
{
    QMutexLocker locker(&requestLock);
    WriteBacklog backlog;
    backlog.queued = pendingWrites.size();
    for (const ModbusRequest *r : qAsConst(pollList))
        if (r->requestType != ModbusRequest::ReadHoldingRegisters && r->pending)
            ++backlog.marked;
    // Index 0 is a valid target, so only a negative jumpIndex means no jump.
    backlog.jumpStaged = jumpIndex >= 0;
    backlog.sequenceRunning = sequenceRunning;
    return backlog;
}

QList<PendingWrite> PollingMaster::queuedWrites()
{
    QMutexLocker locker(&requestLock);
    return unsharedCopy(pendingWrites);
}

void PollingMaster::queueWrite(const PendingWrite &write)
{
    {
        QMutexLocker locker(&requestLock);
        pendingWrites.append(write);
    }
    wake();
}

int PollingMaster::jumpTarget()
{
    QMutexLocker locker(&requestLock);
    return jumpIndex;
}

void PollingMaster::jumpTo(int index)
{
    {
        QMutexLocker locker(&requestLock);
        jumpIndex = index;
    }
    wake();
}

int PollingMaster::pollPosition()
{
    QMutexLocker locker(&requestLock);
    return pollIndex;
}

// Moves position and request together; the frame builders read currentRequest, not pollIndex.
void PollingMaster::takeRequest(int index)
{
    QMutexLocker locker(&requestLock);
    pollIndex = index;
    currentRequest = pollList.at(index);
}

int PollingMaster::countedTimeouts()
{
    QMutexLocker locker(&requestLock);
    return timeoutCount;
}
