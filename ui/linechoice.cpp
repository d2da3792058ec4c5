#include "ui/linechoice.h"

#include "device/modbusmaster.h"

#include <QStringList>

LineChoice LineChoice::of(const ModbusMaster &master)
{
    static const char *const parityNames[] = {"None", "Odd", "Even"};
    LineChoice choice;
    choice.port = master.portPath.empty() ? QStringLiteral("COM%1").arg(master.portNumber)
                                          : QString::fromStdString(master.portPath);
    choice.unitId = QString::number(master.slaveId);
    choice.baudRate = QString::number(master.baudRate);
    choice.dataBits = QString::number(master.dataBits);
    choice.parity = master.parity >= 0 && master.parity <= 2
                        ? QLatin1String(parityNames[master.parity])
                        : QString();
    choice.stopBits = QString::number(master.stopBits);
    return choice;
}

QString LineChoice::lineText() const
{
    return QStringLiteral("%1-%2-%3-%4")
        .arg(baudRate, dataBits, QStringView(parity).left(1), stopBits);
}

QString LineChoice::changesTo(const LineChoice &shown) const
{
    QStringList changes;
    if (shown.port != port)
        changes << shown.port;
    // "04" and "4" are the same address, and a field still being typed
    // (empty, or no address) would change nothing.
    const int shownId = shown.unitId.toInt();
    if (shownId >= 1 && shownId <= 247 && shownId != unitId.toInt())
        changes << tr("Unit ID %1").arg(shownId);
    if (shown.lineText() != lineText())
        changes << shown.lineText();
    return changes.join(QStringLiteral(", "));
}
