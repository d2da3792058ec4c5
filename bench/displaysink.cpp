#include "displaysink.h"

#include "device/modbusmaster.h"

DisplaySink::DisplaySink(ModbusMaster &master)
{
    connect(&master, &ModbusMaster::I_Values, this,
            [this](const QStringList &l) { show(&currents, l); });
    connect(&master, &ModbusMaster::P_Values, this,
            [this](const QStringList &l) { show(&powers, l); });
    connect(&master, &ModbusMaster::V_Values, this,
            [this](const QStringList &l) { show(&voltage, l); });
    connect(&master, &ModbusMaster::Freq_Values, this,
            [this](const QStringList &l) { show(&frequency, l); });
    connect(&master, &Modbus::setModbusInfo, this, [this](const QString &s) {
        status = s;
        ++received;
    });
    connect(&master, &ModbusMaster::isOnline, this, [this](bool b) {
        online = b;
        ++received;
    });
}

void DisplaySink::show(QStringList *label, const QStringList &list)
{
    *label = list;
    ++received;
}
