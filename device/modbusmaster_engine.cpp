// Frame builders of the master engine. Each runs in the tick thread under
// requestLock and holds the txQueue lock from emptying the queue until the
// CRC is appended, so the serial thread never takes half a frame.
#include "device/modbusmaster.h"
#include "protocol/crc16.h"
#include "protocol/protocollog.h"

#include <QMutexLocker>
#include <cstring>

namespace {

void discardStaleInput(ByteQueue &rx)
{
    // Whatever arrived while no request was outstanding (a late answer,
    // line noise) must never be taken for the reply to the new request.
    ByteQueueLocker locker(rx);
    rx.clear();
}

void pushHeader(ByteQueue &tx, int slave, int function, int address, int second)
{
    tx.clear();
    tx.push(static_cast<std::uint8_t>(slave));
    tx.push(static_cast<std::uint8_t>(function));
    tx.pushWord(static_cast<std::uint16_t>(address));
    tx.pushWord(static_cast<std::uint16_t>(second));
}

void seal(ByteQueue &tx)
{
    // The frame starts at data[0] because the queue was just emptied.
    tx.pushWord(crc16(tx.data, tx.count()));
    logWireFrame("TX", tx.data, tx.count());
}

void pushQuad(ByteQueue &tx, quint32 v)
{
    tx.pushWord(static_cast<std::uint16_t>(v >> 16));
    tx.pushWord(static_cast<std::uint16_t>(v & 0xFFFF));
}

} // namespace

void ModbusMaster::buildReadRequest()
{
    ModbusRequest *r = currentRequest;
    functionCode = 3;
    transactionSlave = r->slaveId;
    startAddress = r->startAddress;
    registerCount = static_cast<int>(r->registerCount);
    byteCount = 2 * registerCount;
    expectedLength = byteCount + 5;
    discardStaleInput(rxQueue);
    {
        ByteQueueLocker locker(txQueue);
        pushHeader(txQueue, transactionSlave, functionCode, startAddress, registerCount);
        seal(txQueue);
    }
    if (r->onDemand)
        r->pending = false;
}

void ModbusMaster::buildWriteSingleRequest()
{
    ModbusRequest *r = currentRequest;
    functionCode = 6;
    transactionSlave = r->slaveId;
    startAddress = r->startAddress;
    singleValue = r->value;
    expectedLength = 8;
    discardStaleInput(rxQueue);
    {
        ByteQueueLocker locker(txQueue);
        pushHeader(txQueue, transactionSlave, functionCode, startAddress, singleValue);
        seal(txQueue);
    }
    r->pending = false;
}

void ModbusMaster::buildWriteMultipleRequest()
{
    ModbusRequest *r = currentRequest;
    functionCode = 16;
    transactionSlave = r->slaveId;
    startAddress = r->startAddress;
    registerCount = r->writeRegisterCount();
    byteCount = 2 * registerCount;
    expectedLength = 8;
    discardStaleInput(rxQueue);
    {
        ByteQueueLocker locker(txQueue);
        pushHeader(txQueue, transactionSlave, functionCode, startAddress, registerCount);
        txQueue.push(static_cast<std::uint8_t>(byteCount));
        if (r->writeFormat == ModbusRequest::Float32) {
            for (float f : qAsConst(r->floatValues)) {
                quint32 bits;
                std::memcpy(&bits, &f, sizeof bits);
                pushQuad(txQueue, bits);
            }
        } else if (r->writeFormat == ModbusRequest::UInt32) {
            for (quint32 v : qAsConst(r->uintValues))
                pushQuad(txQueue, v);
        } else {
            for (int v : qAsConst(r->registerValues))
                txQueue.pushWord(static_cast<std::uint16_t>(v));
        }
        seal(txQueue);
    }
    r->pending = false;
}

// Success is reported only when every write of the sequence was answered;
// a failed step is named, even on the Calibration tab, where a silent
// failure would look like a finished calibration.
void ModbusMaster::finishQueuedWrite(bool ok, const QString &failure)
{
    QString message;
    {
        QMutexLocker locker(&requestLock);
        if (!ok)
            sequenceFailures.append(
                tr("write to register %1: %2")
                    .arg(currentRequest != nullptr ? currentRequest->startAddress : 0)
                    .arg(failure));
        if (!currentWrite.closesSequence)
            return;
        sequenceRunning = false;
        if (!sequenceFailures.isEmpty())
            message =
                redText(tr("Not carried out: ") + sequenceFailures.join(QStringLiteral("; ")));
        else if (currentTab != CalibrationTab)
            message = tr("Data has been succesfully saved. The QX57 board is now restarting...");
        sequenceFailures.clear();
    }
    if (!message.isEmpty())
        deliver([this, message] { emit modbusOKMessage(message); });
}

bool ModbusMaster::noQueuedWriteLeft()
{
    QMutexLocker locker(&requestLock);
    return pendingWrites.isEmpty();
}

void ModbusMaster::advancePollIndex()
{
    QMutexLocker locker(&requestLock);
    ++pollIndex;
}
