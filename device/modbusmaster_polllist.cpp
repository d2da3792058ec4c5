// The board's fixed schedule, as the register map lays it out: 34
// transactions at fixed poll indexes, each tied to the tab that shows its
// data (5: every tab).
#include "device/boardmap.h"
#include "device/modbusmaster.h"

#include <QMutexLocker>

namespace {

// A request of the board's schedule, with its block's place and format.
ModbusRequest *makeRequest(const BoardMap::Transaction &t, int slave)
{
    const BoardMap::BlockInfo &b = BoardMap::block(t.block);
    switch (t.kind) {
    case BoardMap::Read:
        return new ModbusRequest(ModbusRequest::ReadHoldingRegisters, slave, b.address,
                                 unsigned(b.registers), b.format, t.tab);
    case BoardMap::WriteSingle:
        return new ModbusRequest(ModbusRequest::WriteSingleRegister, slave, b.address, t.tab);
    default:
        return new ModbusRequest(ModbusRequest::WriteMultipleRegisters, slave, b.address, b.format,
                                 t.tab);
    }
}

} // namespace

void ModbusMaster::buildPollList()
{
    QMutexLocker locker(&requestLock);
    quietPlan.pass(*this, Clock::now());
    retiredRequests.append(builtRequests);
    builtRequests.clear();
    for (const BoardMap::Transaction &t : BoardMap::schedule())
        builtRequests.append(makeRequest(t, configuredSlave));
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
    setJoinedTab(on ? int(MeasurementTab) : -1);
    wake();
}
