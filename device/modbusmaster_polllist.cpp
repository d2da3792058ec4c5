// The board's fixed schedule: 34 transactions at fixed poll indexes, each
// tied to the tab that shows its data (5: every tab).
#include "device/modbusmaster.h"

#include <QMutexLocker>

namespace {

enum {
    R = ModbusRequest::ReadHoldingRegisters,
    W6 = ModbusRequest::WriteSingleRegister,
    W16 = ModbusRequest::WriteMultipleRegisters
};
enum {
    Regs = ModbusRequest::Registers16,
    F32 = ModbusRequest::Float32,
    U32 = ModbusRequest::UInt32
};

struct Entry
{
    int type;
    int address;
    unsigned count; // reads only
    int format;     // read format, or write format of a block write
    int tab;
};

// clang-format off
const Entry pollTable[ModbusMaster::PollListSize] = {
    {R,   907,  1, Regs, 5}, // 0 running-mode flag
    {R,     0, 24, F32,  0}, // 1 currents
    {R,    72, 30, F32,  0}, // 2 powers, then voltages
    {R,   300,  8, Regs, 0}, // 3 digital inputs
    {W16, 900,  0, Regs, 4}, // 4 board communication settings
    {R,   900,  7, Regs, 4}, // 5 board communication settings and mode
    {R,   909,  6, U32,  3}, // 6 registration data
    {W6,  924,  0, Regs, 5}, // 7 access register, registration sequence
    {W16, 909,  0, U32,  3}, // 8 registration data
    {W6,  923,  0, Regs, 1}, // 9 reset command
    {W16, 904,  0, Regs, 1}, // 10 mode, delays, running-mode flag, periods
    {W16, 966,  0, Regs, 1}, // 11 Vscr codes
    {W16, 939,  0, Regs, 1}, // 12 sensitivities
    {R,   939, 12, Regs, 1}, // 13 sensitivities
    {R,   966, 12, Regs, 1}, // 14 Vscr codes
    {R,   904,  5, Regs, 1}, // 15 mode, delays, running-mode flag, periods
    {W6,  924,  0, Regs, 1}, // 16 access register, reset sequence
    {R,   300,  8, Regs, 1}, // 17 digital inputs
    {W16, 304,  0, Regs, 1}, // 18 counters
    {R,   929,  8, Regs, 1}, // 19 counter configuration
    {W16, 929,  0, Regs, 1}, // 20 roll values
    {W16, 933,  0, Regs, 1}, // 21 counter modes
    {W6,  919,  0, Regs, 2}, // 22 current-offsets command
    {W16, 1008, 0, F32,  2}, // 23 current calibration constants
    {W16, 1032, 0, F32,  2}, // 24 voltage calibration constants
    {R,     0, 24, F32,  2}, // 25 currents
    {R,   951, 15, Regs, 2}, // 26 offsets
    {R,   978, 30, F32,  2}, // 27 coefficients
    {R,    96,  6, F32,  2}, // 28 voltages
    {W6,  924,  0, Regs, 2}, // 29 access register, calibration sequences
    {W6,  920,  0, Regs, 2}, // 30 voltage-1 offset command
    {W6,  921,  0, Regs, 2}, // 31 voltage-2 offset command
    {W6,  922,  0, Regs, 2}, // 32 voltage-3 offset command
    {R,   114,  2, F32,  0}, // 33 frequency
};
// clang-format on

ModbusRequest *makeRequest(const Entry &e, int slave)
{
    switch (e.type) {
    case R:
        return new ModbusRequest(R, slave, e.address, e.count, e.format, e.tab);
    case W6:
        return new ModbusRequest(W6, slave, e.address, e.tab);
    default:
        return new ModbusRequest(W16, slave, e.address, e.format, e.tab);
    }
}

} // namespace

void ModbusMaster::buildPollList()
{
    QMutexLocker locker(&requestLock);
    quietPlan.pass(*this, Clock::now());
    retiredRequests.append(builtRequests);
    builtRequests.clear();
    for (const Entry &e : pollTable)
        builtRequests.append(makeRequest(e, slaveId));
    pollList = builtRequests;
    pollIndex = 0;
}

// Every step of the engine that follows a request's pointer does so under
// requestLock and after checking that its transaction belongs to the open
// connection; startConnection has ended the earlier one and cleared the
// engine's request, so nothing reaches the earlier lists any more.
void ModbusMaster::freeRetiredRequests()
{
    qDeleteAll(retiredRequests);
    retiredRequests.clear();
}

// The reads of the pass under way before the change and those after it are
// apart by however long the other tab was shown.
void ModbusMaster::tabChanged(int tabIndex)
{
    {
        QMutexLocker locker(&requestLock);
        ++passNumber;
    }
    currentTab = tabIndex;
    wake();
}

// Like a tab change, it changes which reads make up a pass.
void ModbusMaster::measureOnEveryTab(bool on)
{
    {
        QMutexLocker locker(&requestLock);
        ++passNumber;
    }
    joinedTab = on ? int(MeasurementTab) : -1;
    wake();
}
