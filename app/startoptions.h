#pragma once

#include <QString>

// What the command line asks for at start; empty texts leave the Connection
// tab's own choice (remembered or default).
struct StartOptions
{
    QString port;     // "COM1" to "COM4" or a device path
    QString slaveId;  // "1" to "247"
    QString baudRate; // one of the Connection tab's rates
    QString parity;   // "None", "Odd" or "Even"
    bool connect = false;
    QString database; // production records; empty: QX57RV_DATABASE or the station's file
};
