/*
 * Overwrites the stored value on each signal from the master and counts every delivery, repeats
 * included.
 */
#include "displaysink.h"

#include "device/modbusmaster.h"
#include "support/mastersignals.h"

DisplaySink::DisplaySink(ModbusMaster &master)
{
    MasterSignals::connectValues(master, this, [this](const QString &name, const QStringList &l) {
        // A name's first delivery inserts an empty list here, so show() has an entry to fill.
        show(&values[name], l);
    });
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
