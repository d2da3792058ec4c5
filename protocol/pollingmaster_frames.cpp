// Frame builders of the master engine. Each runs in the tick thread under
// requestLock and holds the txQueue lock from emptying the queue until the
// CRC is appended, so the serial thread never takes half a frame.
#include "protocol/crc16.h"
#include "protocol/pollingmaster.h"
#include "protocol/protocollog.h"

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

// Returns the frame's number in the send record.
unsigned seal(ByteQueue &tx, FrameTap &tap, SendRecord &record, unsigned portOpening)
{
    // The frame starts at data[0] because the queue was just emptied.
    tx.pushWord(crc16(tx.data, tx.count()));
    logWireFrame("TX", tx.data, tx.count());
    tap.sent(tx.data, tx.count());
    return record.sealed(portOpening);
}

void pushQuad(ByteQueue &tx, quint32 v)
{
    tx.pushWord(static_cast<std::uint16_t>(v >> 16));
    tx.pushWord(static_cast<std::uint16_t>(v & 0xFFFF));
}

} // namespace

void PollingMaster::buildReadRequest()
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
        transactionFrame = seal(txQueue, frameTap, sendRecord, transactionPortOpenings);
    }
    if (r->onDemand)
        r->pending = false;
}

// A queued write is a transaction of its own: its address and values are
// the ones it was queued with, never copied into the poll list's request,
// which stays as the pages staged and marked it.
int PollingMaster::writeAddress() const
{
    return currentIsQueued && currentWrite.address >= 0 ? currentWrite.address
                                                        : currentRequest->startAddress;
}

void PollingMaster::buildWriteSingleRequest()
{
    ModbusRequest *r = currentRequest;
    functionCode = 6;
    transactionSlave = r->slaveId;
    startAddress = writeAddress();
    singleValue = currentIsQueued ? currentWrite.value : r->value;
    expectedLength = 8;
    discardStaleInput(rxQueue);
    {
        ByteQueueLocker locker(txQueue);
        pushHeader(txQueue, transactionSlave, functionCode, startAddress, singleValue);
        transactionFrame = seal(txQueue, frameTap, sendRecord, transactionPortOpenings);
    }
    if (!currentIsQueued)
        r->pending = false;
}

void PollingMaster::buildWriteMultipleRequest()
{
    ModbusRequest *r = currentRequest;
    const PendingWrite *own = currentIsQueued ? &currentWrite : nullptr;
    const QList<int> &registers =
        own != nullptr && !own->registers.isEmpty() ? own->registers : r->registerValues;
    const QList<quint32> &longs =
        own != nullptr && !own->longs.isEmpty() ? own->longs : r->uintValues;
    const QList<float> &floats =
        own != nullptr && !own->floats.isEmpty() ? own->floats : r->floatValues;
    const int format = r->writeFormat;
    functionCode = 16;
    transactionSlave = r->slaveId;
    startAddress = writeAddress();
    registerCount = format == ModbusRequest::Registers16 ? int(registers.size())
                    : format == ModbusRequest::UInt32    ? 2 * int(longs.size())
                                                         : 2 * int(floats.size());
    byteCount = 2 * registerCount;
    expectedLength = 8;
    discardStaleInput(rxQueue);
    {
        ByteQueueLocker locker(txQueue);
        pushHeader(txQueue, transactionSlave, functionCode, startAddress, registerCount);
        txQueue.push(static_cast<std::uint8_t>(byteCount));
        if (format == ModbusRequest::Float32) {
            for (float f : floats) {
                quint32 bits;
                std::memcpy(&bits, &f, sizeof bits);
                pushQuad(txQueue, bits);
            }
        } else if (format == ModbusRequest::UInt32) {
            for (quint32 v : longs)
                pushQuad(txQueue, v);
        } else {
            for (int v : registers)
                txQueue.pushWord(static_cast<std::uint16_t>(v));
        }
        transactionFrame = seal(txQueue, frameTap, sendRecord, transactionPortOpenings);
    }
    if (!currentIsQueued)
        r->pending = false;
}
