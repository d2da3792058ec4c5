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

void Protocol::frameSealed()
{
    QMutexLocker locker(&portMutex);
    if (serialPort != nullptr)
        serialPort->wake();
}

void Protocol::portStatusChanged(int, int, const std::string &) {}
