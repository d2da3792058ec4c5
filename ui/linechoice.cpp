/*
 * Takes the master's settings as text and words how another choice differs from them. of() fills
 * the fields, and changesTo() compares port, unit ID and line, joining what differs with commas.
 */
#include "ui/linechoice.h"

#include "device/modbusmaster.h"

#include <QStringList>

LineChoice LineChoice::of(const ModbusMaster &master)
{
    static const char *const parityNames[] = {"None", "Odd", "Even"};
    const LineSettings line = master.lineSettings();
    LineChoice choice;
    // A device path wins over the number; with an empty path, number 4 gives "COM4".
    choice.port = line.portPath.empty() ? QStringLiteral("COM%1").arg(line.portNumber)
                                        : QString::fromStdString(line.portPath);
    choice.unitId = QString::number(master.slaveId());
    choice.baudRate = QString::number(line.baudRate);
    choice.dataBits = QString::number(line.dataBits);
    // A parity outside 0 to 2 becomes an empty text, which lineText() shows as a gap: "9600-8--1".
    choice.parity =
        line.parity >= 0 && line.parity <= 2 ? QLatin1String(parityNames[line.parity]) : QString();
    choice.stopBits = QString::number(line.stopBits);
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
    // Compared as a whole, so a new baud rate alone still lists the full "9600-8-N-1".
    if (shown.lineText() != lineText())
        changes << shown.lineText();
    return changes.join(QStringLiteral(", "));
}
