/*
 * Gives the master its starting settings and poll list, and on destruction ends the connection
 * before its requests are freed.
 */
#include "device/modbusmaster.h"

ModbusMaster::ModbusMaster()
{
    name = QStringLiteral("Master");
    // Queued, so the slot runs from this object's event loop and not inside the emitting call.
    connect(this, &Modbus::portStatus, this, &ModbusMaster::showPortStatus, Qt::QueuedConnection);

    configuredSlave = 1;
    portNumber = 4;
    baudRate = 19200;
    dataBits = 8;
    parity = 2;
    stopBits = 1;
    for (int i = 0; i < 12; ++i) {
        vscrCodes.append(0);
        sensitivities.append(100);
        iCalValues.append(0.0f);
    }
    for (int i = 0; i < 4; ++i) {
        counterValues.append(0);
        rollValues.append(10000);
        counterModes.append(0);
    }
    vCalValues = {500.0f, 500.0f, 24.0f};
    serialNumber1 = firmwareVersion1 = QStringLiteral("123456");
    serialNumber2 = firmwareVersion2 = QStringLiteral("789");
    configurationCode = QStringLiteral("123456789");

    buildPollList();
    configure(1, 19200, 2, 4, 8, 1);
}

ModbusMaster::~ModbusMaster()
{
    connected = false;
    closePortIfOpen();
    // Must follow the close, as the engine may hold a retired request until then.
    qDeleteAll(retiredRequests);
    qDeleteAll(builtRequests);
}
