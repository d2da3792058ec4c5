#include "protocol/mbmidle.h"

#include "device/modbusmaster.h"

#include <QMutexLocker>
#include <cstring>

void mbmIdle::onEnter()
{
    ModbusMaster *m = fsm;
    QMutexLocker locker(&m->requestLock);
    m->frameLength = 0;
    m->errorCode = 0;
    m->exceptionReply = false;
    std::memset(m->frame, 0, sizeof m->frame);

    if (m->pollIndex >= m->pollList.size()) {
        // A board that let every request of the pass time out is gone, even
        // on tabs that send too few requests to pass the count threshold.
        const bool allTimedOut = m->passRequests > 0 && m->passTimeouts == m->passRequests;
        const bool online = m->timeoutCount <= 5 && !allTimedOut;
        m->pollIndex = 0;
        m->timeoutCount = 0;
        m->passRequests = 0;
        m->passTimeouts = 0;
        emit m->isOnline(online);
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
    ModbusMaster *m = fsm;
    if (!m->pendingWrites.isEmpty()) {
        const PendingWrite write = m->pendingWrites.takeFirst();
        m->pollIndex = write.index;
        m->currentRequest = m->pollList.value(write.index, nullptr);
        if (m->currentRequest != nullptr) {
            if (write.index == ModbusMaster::RegistrationWrite)
                m->currentRequest->uintValues = m->registrationValues;
            else
                m->currentRequest->value = write.value;
            m->currentRequest->pending = true;
        }
    } else {
        m->currentRequest = m->pollList.value(m->pollIndex, nullptr);
    }
    if (!requestIsDue())
        m->currentRequest = nullptr;
}

bool mbmIdle::requestIsDue() const
{
    const ModbusRequest *r = fsm->currentRequest;
    if (r == nullptr)
        return false;
    const bool forThisTab = r->tabIndex == fsm->currentTab || r->tabIndex == ModbusMaster::EveryTab;
    return forThisTab && !(r->onDemand && !r->pending);
}

void mbmIdle::process()
{
    ModbusMaster *m = fsm;
    if (!m->connected)
        return;
    {
        QMutexLocker locker(&m->requestLock);
        const ModbusRequest *r = m->currentRequest;
        if (r == nullptr ||
            (r->tabIndex != m->currentTab && r->tabIndex != ModbusMaster::EveryTab)) {
            ++m->pollIndex;
            m->requestState(id);
            return;
        }
        // Post-decrement: the request goes out on idle tick scanTicks + 1.
        if (m->scanCountdown-- != 0)
            return;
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
        m->setState(m->waitingState.id);
    }
    m->frameSealed();
}
