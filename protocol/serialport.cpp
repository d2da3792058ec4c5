#include "protocol/serialport.h"

#include "protocol/protocollog.h"

#include "protocol/protocol.h"
#include "protocol/serialdevice.h"

SerialPort::SerialPort(Protocol *protocol, QObject *parent) : QThread(parent), protocol(protocol)
{
    SerialSettings settings;
    settings.portNumber = protocol->portNumber;
    settings.baudRate = protocol->baudRate;
    settings.parity = protocol->parity;
    settings.dataBits = protocol->dataBits;
    settings.stopBits = protocol->stopBits;
    settings.devicePath = protocol->portPath;
    link = protocol->currentLink();
    charTime = characterTime(settings);
    device =
        protocol->deviceFactory ? protocol->deviceFactory(settings) : createSerialDevice(settings);
    device->countWaitsIn(&protocol->linkWaits);

    const SerialOpenResult result = device->open();
    sinceOpenAttempt.start();
    if (!result.opened)
        qCDebug(lcSerial) << "E012_Failed to open port";
    logSetupFailures(result);
    reportStatus(result);
    // A frame already sealed goes out on the first pass.
    device->wake();
}

SerialPort::~SerialPort()
{
    requestStop();
    wait();
}

void SerialPort::requestStop()
{
    stopRequested.store(true);
    device->wake();
}

void SerialPort::wake()
{
    device->wake();
}

// The stop request is tested once per pass, between the two steps, where
// neither queue lock is held.
void SerialPort::run()
{
    for (;;) {
        receive();
        if (stopRequested.load())
            return;
        transmit();
    }
}

void SerialPort::receive()
{
    if (!device->isOpen())
        reopenWhenDue();
    const int n = device->read(rxBuffer, static_cast<int>(sizeof rxBuffer));
    if (n < 0 && device->hungUp())
        closeLostDevice();
    if (n <= 0)
        return;
    {
        ByteQueueLocker locker(protocol->rxQueue);
        for (int i = 0; i < n; ++i)
            protocol->rxQueue.push(rxBuffer[i]);
    }
    // The tick thread may be sleeping through ticks it had nothing to do in.
    protocol->wake();
}

// The emptiness test is made under the lock: the tick thread may be building
// a frame at this very moment.
// Every frame taken is reported written or not, so that the bus monitor
// never lists a request that did not reach the line.
void SerialPort::transmit()
{
    txLength = 0;
    // The engine's number of the frame, for the time its last byte left,
    // and the bus monitor's, for what became of it.
    unsigned frame = 0;
    unsigned tapFrame = 0;
    unsigned sealedUnder = 0;
    {
        ByteQueueLocker locker(protocol->txQueue);
        frame = protocol->sendRecord.taken();
        sealedUnder = protocol->sendRecord.takenOpening();
        while (!protocol->txQueue.isEmpty())
            txBuffer[txLength++] = protocol->txQueue.pop();
        tapFrame = protocol->lastSealedFrame();
    }
    if (txLength == 0)
        return;
    // The device behind the port may have changed since the frame was
    // sealed (an adapter replugged, another board behind it): the engine
    // has not read that board's serial number yet, so nothing meant for
    // the one before reaches it.
    if (sealedUnder != protocol->openings.load()) {
        protocol->sendRecord.notSent(frame, SendRecord::Unsent::PortOpenedAgain,
                                     SendRecord::Clock::now());
        protocol->frameWritten(tapFrame, false, tr("the port opened again"));
        return;
    }
    // Bytes that reached the port while this thread was held up, after its
    // last read, are no answer to this request either.
    device->discardInput();
    const bool written = device->write(txBuffer, txLength);
    if (!written) {
        qCDebug(lcSerial) << "Failed to transmit data!";
        // A frame cut short carries no valid CRC: the board acts on none of it.
        protocol->sendRecord.notSent(frame, SendRecord::Unsent::WriteFailed,
                                     SendRecord::Clock::now());
        protocol->frameWritten(tapFrame, false, unwrittenReason());
        return;
    }
    // The write hands the frame to the driver; its last byte is on the line
    // once the characters have been clocked out.
    protocol->sendRecord.left(frame, SendRecord::Clock::now() + txLength * charTime);
    protocol->frameWritten(tapFrame, true, QString());
    // Whatever was received before the request left cannot be its answer
    // (a late reply to an earlier request, noise): the reply starts after.
    ByteQueueLocker locker(protocol->rxQueue);
    protocol->rxQueue.clear();
}

// Failed attempts stay quiet: the loss was logged once when it happened.
void SerialPort::reopenWhenDue()
{
    if (sinceOpenAttempt.elapsed() < ReopenIntervalMs)
        return;
    sinceOpenAttempt.start();
    const SerialOpenResult result = device->open();
    reportStatus(result);
    if (!result.opened)
        return;
    portLost = false;
    qCDebug(lcSerial) << "Serial port opened after retrying";
    logSetupFailures(result);
    // Counted before anything more is written: a frame sealed for the
    // device before is never written to this one.
    protocol->linkReopened();
}

void SerialPort::closeLostDevice()
{
    device->close();
    portLost = true;
    sinceOpenAttempt.start();
    qCDebug(lcSerial) << "Serial port lost; trying to open it again every" << ReopenIntervalMs
                      << "ms";
}

QString SerialPort::unwrittenReason() const
{
    if (device->isOpen())
        return tr("write failed");
    return portLost ? tr("port lost") : tr("port closed");
}

// Start bit, data bits, parity bit and stop bits; nothing for a rate the
// port cannot be set to.
std::chrono::microseconds SerialPort::characterTime(const SerialSettings &settings)
{
    if (settings.baudRate <= 0)
        return std::chrono::microseconds(0);
    const int bits =
        1 + settings.dataBits + (settings.parity != 0 ? 1 : 0) + (settings.stopBits == 2 ? 2 : 1);
    return std::chrono::microseconds((bits * 1000000LL + settings.baudRate - 1) /
                                     settings.baudRate);
}

void SerialPort::logSetupFailures(const SerialOpenResult &result)
{
    if (!result.opened)
        return;
    if (!result.timeoutsSet)
        qCDebug(lcSerial) << "E013_SetCommTimeouts failed";
    if (!result.lineSet)
        qCDebug(lcSerial) << "E014_SetCommState failed";
}

// Only a change is reported: the first outcome, a different reason for
// failing, and the port opening again.
void SerialPort::reportStatus(const SerialOpenResult &result)
{
    if (result.error == reportedError)
        return;
    reportedError = result.error;
    protocol->portStatusChanged(link, result.error, result.path);
}
