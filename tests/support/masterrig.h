#pragma once

#include "device/modbusmaster.h"
#include "protocol/timer.h"

#include <QString>

// The tool without its window: one ModbusMaster ticked by the real tick
// thread from the start, with the tool's default settings. However its user
// ends, the tick thread is stopped before the connection is closed, as the
// program does at exit.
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
    // Stops the tick thread, then closes the connection; once is enough.
    void stop();

    ModbusMaster master;

private:
    Timer timer{&master};
    bool stopped = false;
};
