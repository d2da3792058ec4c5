/*
 * Starts and stops the thread that drives the serial port, and gives locked access to the byte
 * queues it works on. Opening first ends a running link, so the two never overlap. portMutex
 * guards the serialPort pointer, which frameSealed reads from the tick thread, while each queue
 * has its own lock.
 */
#include "protocol/protocol.h"

#include "protocol/serialport.h"

Protocol::Protocol() = default;

Protocol::~Protocol()
{
    closePortIfOpen();
}

void Protocol::openPort()
{
    if (!portClosed)
        closePort();
    // Raised before the port is built, because the SerialPort constructor copies it and may
    // already report a status under it.
    ++linkNumber;
    linkAttached(true);
    auto *port = new SerialPort(this);
    port->start();
    QMutexLocker locker(&portMutex);
    serialPort = port;
    portClosed = false;
}

void Protocol::closePort()
{
    SerialPort *port = nullptr;
    {
        // Clearing the pointer under the lock keeps frameSealed from waking a port about to be
        // deleted; the join below runs unlocked, so frameSealed need not wait for it.
        QMutexLocker locker(&portMutex);
        port = serialPort;
        serialPort = nullptr;
        portClosed = true;
    }
    if (port == nullptr)
        return;
    port->requestStop();
    port->wait();
    delete port;
    linkAttached(false);
}

void Protocol::closePortIfOpen()
{
    if (!portClosed)
        closePort();
}

bool Protocol::hasLink()
{
    QMutexLocker locker(&portMutex);
    return serialPort != nullptr;
}

QByteArray Protocol::replyFrame() const
{
    return QByteArray(reinterpret_cast<const char *>(frame), frameLength);
}

LineSettings Protocol::lineSettings() const
{
    return {baudRate, parity, portNumber, dataBits, stopBits, portPath};
}

void Protocol::setLineSettings(const LineSettings &settings)
{
    baudRate = settings.baudRate;
    parity = settings.parity;
    portNumber = settings.portNumber;
    dataBits = settings.dataBits;
    stopBits = settings.stopBits;
    portPath = settings.portPath;
}

bool Protocol::hasSealedFrame()
{
    ByteQueueLocker locker(txQueue);
    return !txQueue.isEmpty();
}

QByteArray Protocol::takeSealedFrame(Clock::time_point leftAt)
{
    QByteArray out;
    ByteQueueLocker locker(txQueue);
    // Read under the same lock as the bytes, so the number belongs to the frame popped here.
    const unsigned sealed = sendRecord.taken();
    while (!txQueue.isEmpty())
        out.append(static_cast<char>(txQueue.pop()));
    if (!out.isEmpty())
        sendRecord.left(sealed, leftAt);
    return out;
}

void Protocol::feedReceived(const QByteArray &bytes)
{
    ByteQueueLocker locker(rxQueue);
    for (char c : bytes)
        rxQueue.push(static_cast<std::uint8_t>(c));
}

void Protocol::frameSealed()
{
    QMutexLocker locker(&portMutex);
    if (serialPort != nullptr)
        serialPort->wake();
}

void Protocol::portStatusChanged(int, int, const std::string &) {}
