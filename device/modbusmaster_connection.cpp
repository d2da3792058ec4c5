// Opening and closing the connection, and the settings of both ends of the
// link. Every setting arrives as a widget's text; PC-side settings take
// effect at the next openConnection.
#include "device/boardregisters.h"
#include "device/devicelog.h"
#include "device/modbusmaster.h"

#include <QCoreApplication>
#include <QMutexLocker>

namespace {

// "None" 0, "Odd" 1, "Even" 2; -1 for any other text.
int parityCode(const QString &text)
{
    static const char *const names[] = {"None", "Odd", "Even"};
    for (int i = 0; i < 3; ++i)
        if (text == QLatin1String(names[i]))
            return i;
    return -1;
}

bool isSlaveAddress(unsigned value)
{
    return value >= 1 && value <= 247;
}

} // namespace

// A new connection starts from nothing: no queued write, no jump, no
// request or reply of an earlier connection, and no value read before.
void ModbusMaster::openConnection()
{
    buildPollList();
    {
        QMutexLocker locker(&requestLock);
        startConnection();
        serialKnown = false;
        identityCheckPending = false;
        freeRetiredRequests();
    }
    discardLineBuffers();
    configure(configuredSlave, static_cast<unsigned>(baudRate), static_cast<unsigned>(parity),
              portNumber, static_cast<unsigned>(dataBits), static_cast<unsigned>(stopBits));
    connectedText = connectionText();
    connectedPortLabel = portLabel(QString());
    emit readingsCleared();
    openPort();
    connected = true;
    wake();
    qCDebug(lcDevice) << "Connected.";
}

// Nothing queued before a Disconnect may go out later, to this board or to
// the next one plugged in; the user is told when writes were dropped.
void ModbusMaster::closeConnection()
{
    int dropped = 0;
    {
        QMutexLocker locker(&requestLock);
        dropped = endConnection();
    }
    closePortIfOpen();
    discardLineBuffers();
    {
        QMutexLocker locker(&requestLock);
        decodeReply();
    }
    emit clearModbusInfo();
    if (dropped > 0)
        emit setModbusInfo(
            redText(tr("Disconnected: %n queued write(s) not sent", nullptr, dropped)));
    emit setConnectionInfo(tr("No connection"));
    qCDebug(lcDevice) << "Disconnected.";
}

void ModbusMaster::finishBeforeShutdown()
{
    if (connected)
        closeConnection();
    // The records are completed by queued calls: no event loop runs any
    // more to deliver them.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void ModbusMaster::setBaudRate(const QString &text)
{
    baudRate = static_cast<int>(text.toUInt());
}

void ModbusMaster::setPort(const QString &text)
{
    portNumber = static_cast<int>(QStringView(text).right(1).toUInt());
}

void ModbusMaster::setDataBits(const QString &text)
{
    dataBits = static_cast<int>(text.toUInt());
}

void ModbusMaster::setParity(const QString &text)
{
    const int code = parityCode(text);
    if (code >= 0)
        parity = code;
}

void ModbusMaster::setStopBits(const QString &text)
{
    stopBits = static_cast<int>(text.toUInt());
}

void ModbusMaster::setSlaveID(const QString &text)
{
    const unsigned value = text.toUInt();
    if (isSlaveAddress(value))
        configuredSlave = static_cast<int>(value);
}

void ModbusMaster::setNewScanRate(const QString &text)
{
    scanRateUs = text.toULong() * 1000;
}

void ModbusMaster::setNewResponseTimeout(const QString &text)
{
    responseTimeoutUs = text.toULong() * 1000;
}

void ModbusMaster::setNewUnitID(const QString &text)
{
    const unsigned value = text.toUInt();
    if (isSlaveAddress(value))
        newUnitId = static_cast<int>(value);
}

void ModbusMaster::setNewBaudRate(const QString &text)
{
    newBaudRate = text.toUInt();
}

void ModbusMaster::setNewParity(const QString &text)
{
    const int code = parityCode(text);
    if (code >= 0)
        newParity = code;
}

void ModbusMaster::setNewStopBits(const QString &text)
{
    newStopBits = text.toUInt();
}

void ModbusMaster::setNewDelayBefore(const QString &text)
{
    delayBefore = static_cast<int>(text.toULong());
}

void ModbusMaster::setNewDelayAfter(const QString &text)
{
    delayAfter = static_cast<int>(text.toULong());
}

// The mode in register 904 is carried over from the board's own block, so
// the save waits until that block has been read from this board.
void ModbusMaster::saveCommSettings()
{
    const QString refusal = outOfRange({delayBefore, delayAfter}, 0, 65535, tr("reply delay"));
    if (!refusal.isEmpty()) {
        emit saveRefused(refusal);
        return;
    }
    QList<int> values;
    {
        QMutexLocker locker(&requestLock);
        const ModbusRequest *read = pollList.at(CommRead);
        if (read->answered)
            values = BoardRegisters::of(
                CommSettings{newUnitId, newBaudRate, newParity, static_cast<int>(newStopBits),
                             read->registerValues.at(4), delayBefore, delayAfter});
    }
    if (values.isEmpty()) {
        emit saveRefused(notReadYet(tr("the board's communication settings")));
        return;
    }
    saveRegisterBlock(CommWrite, values, tr("Save Comm Data"));
}
