#pragma once

#include "protocol/protocol.h"

#include <QString>
#include <atomic>

// The Modbus layer: the status signals and the record of the transaction
// under way.
class Modbus : public Protocol
{
    Q_OBJECT
public:
    Modbus();

    // Validates and stores the port settings, logs them and emits the
    // connection text.
    void configure(int slaveId, unsigned baudRate, unsigned parity, int portNumber,
                   unsigned dataBits, unsigned stopBits);
    // "COM4: 19200-8-E-1" from the current port settings.
    QString connectionText() const;

    QString name;
    // The configured board address, set from the Connection tab; the address
    // of the transaction under way is transactionSlave.
    std::atomic<int> slaveId{0};
    int transactionSlave = 0;
    int startAddress = 0;
    int functionCode = 0;
    int registerCount = 0;
    int singleValue = 0;
    int byteCount = 0;
    // Written by the tick thread, reset by configure() in the GUI thread.
    std::atomic<int> errorCode{0};

signals:
    void setConnectionInfo(QString s);
    void setModbusInfo(QString s);
    void clearModbusInfo();
};
