#pragma once

#include "app/timer.h"
#include "device/modbusmaster.h"

#include <QString>

// The tool without its window: one ModbusMaster ticked by the real tick
// thread, connected to a serial device path through the COM4 variable, with
// the tool's default settings.
class MasterRig
{
public:
    MasterRig();
    ~MasterRig();
    MasterRig(const MasterRig &) = delete;
    MasterRig &operator=(const MasterRig &) = delete;

    // Points COM4 at `devicePath` and opens the connection (the Connect button).
    void connectTo(const QString &devicePath);
    void disconnect();

    ModbusMaster master;

private:
    Timer timer;
};
