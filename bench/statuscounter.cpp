#include "statuscounter.h"

#include "device/modbusmaster.h"
#include "transactionrecorder.h"
#include "wiretap.h"

StatusCounter::StatusCounter(ModbusMaster &master)
{
    connect(
        &master, &Modbus::setModbusInfo, this, [this](const QString &s) { take(s); },
        Qt::DirectConnection);
}

void StatusCounter::take(const QString &status)
{
    if (TransactionRecorder::plainText(status) == QLatin1String("Read OK")) {
        lastOk.store(WireTap::nowNs());
        ++ok;
    } else {
        ++failed;
    }
}
