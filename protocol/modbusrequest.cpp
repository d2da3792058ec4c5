/*
 * Builds the three kinds of request and counts those alive. Each constructor raises the atomic
 * counter and the destructor lowers it. Writes start with empty value lists, a read with lists of
 * zeros.
 */
#include "protocol/modbusrequest.h"

std::atomic<int> ModbusRequest::live{0};

ModbusRequest::ModbusRequest(int requestType, int slaveId, int startAddress, int writeFormat,
                             int tabIndex)
    : tabIndex(tabIndex), onDemand(true), requestType(requestType), slaveId(slaveId),
      startAddress(startAddress), writeFormat(writeFormat)
{
    ++live;
}

ModbusRequest::ModbusRequest(int requestType, int slaveId, int startAddress, int tabIndex)
    : tabIndex(tabIndex), onDemand(true), requestType(requestType), slaveId(slaveId),
      startAddress(startAddress)
{
    ++live;
}

ModbusRequest::ModbusRequest(int requestType, int slaveId, int startAddress, unsigned registerCount,
                             int readFormat, int tabIndex)
    : tabIndex(tabIndex), pending(true), requestType(requestType), slaveId(slaveId),
      startAddress(startAddress), registerCount(registerCount), readFormat(readFormat)
{
    ++live;
    // Two registers make one 32-bit value, and an odd last one has none: 5 registers give 5
    // integers but 2 floats.
    const int pairs = static_cast<int>(registerCount / 2);
    registerValues.reserve(static_cast<int>(registerCount));
    for (unsigned i = 0; i < registerCount; ++i)
        registerValues.append(0);
    for (int i = 0; i < pairs; ++i) {
        floatValues.append(0.0f);
        uintValues.append(0u);
    }
}

ModbusRequest::~ModbusRequest()
{
    --live;
}

int ModbusRequest::writeRegisterCount() const
{
    // A 32-bit value takes two registers, so 3 floats count as 6; other formats count the plain
    // registers.
    switch (writeFormat) {
    case Float32:
        return 2 * floatValues.size();
    case UInt32:
        return 2 * uintValues.size();
    default:
        return registerValues.size();
    }
}
