#pragma once

#include "device/boardmap.h"
#include "device/boardsettings.h"

#include <QList>
#include <QString>

class ModbusRequest;

// A stored read reply as the board's typed values. Where each value sits,
// how wide and whether signed is the register map's: a 16-bit register
// marked signed reads 65535 as -1, a 32-bit value keeps all its bits.
class TypedReads
{
public:
    static Sensitivities sensitivities(const ModbusRequest &read);
    static VscrCodes vscrCodes(const ModbusRequest &read);
    static Configuration configuration(const ModbusRequest &read);
    static CommSettings commSettings(const ModbusRequest &read);
    static Registration registration(const ModbusRequest &read);

private:
    // The value of this name in the block the read holds.
    static qint64 number(const ModbusRequest &read, BoardMap::Block block, const QString &name);
    // Every value of the block whose name starts with `family`, in order.
    static QList<int> family(const ModbusRequest &read, BoardMap::Block block,
                             const QString &family);
    static qint64 valueOf(const ModbusRequest &read, BoardMap::Format format,
                          const BoardMap::Value &value);
};
