// Registration data: serial number, firmware version and configuration code,
// each an unsigned 32-bit number written to registers 909-914.
#include "device/boardregisters.h"
#include "device/modbusmaster.h"

#include <QMutexLocker>

namespace {

// Not a whole decimal number, or too big for 32 bits: 0. (A plain toULong
// is 64 bits wide on Linux and would keep only the low 32 bits of a
// ten-digit value, writing a wrong serial number.)
quint32 toRegistrationValue(const QString &text)
{
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok, 10);
    return ok && value <= 0xFFFFFFFFull ? static_cast<quint32>(value) : 0u;
}

// A six-digit date part and a three-digit part, zero-filled; a longer part
// is not cut.
QString joinParts(const QString &datePart, const QString &numberPart)
{
    return datePart.rightJustified(6, QLatin1Char('0')) +
           numberPart.rightJustified(3, QLatin1Char('0'));
}

} // namespace

void ModbusMaster::setSerialNumber_1(const QString &text)
{
    serialNumber1 = text;
}

void ModbusMaster::setSerialNumber_2(const QString &text)
{
    serialNumber2 = text;
}

void ModbusMaster::setFirmwareVersion_1(const QString &text)
{
    firmwareVersion1 = text;
}

void ModbusMaster::setFirmwareVersion_2(const QString &text)
{
    firmwareVersion2 = text;
}

void ModbusMaster::setConfigurationCode(const QString &text)
{
    configurationCode = text;
}

void ModbusMaster::saveRegData()
{
    const QList<quint32> values = BoardRegisters::of(
        Registration{toRegistrationValue(joinParts(serialNumber1, serialNumber2)),
                     toRegistrationValue(joinParts(firmwareVersion1, firmwareVersion2)),
                     toRegistrationValue(configurationCode)});
    {
        QMutexLocker locker(&requestLock);
        registrationValues = values;
    }
    // The data entry's own value is unused: the sequence takes the numbers
    // staged here.
    queueRecordedSequence(tr("Save register data"), RegistrationAccessWrite, RegistrationWrite, 0,
                          QStringLiteral("serial number=%1;firmware version=%2;"
                                         "configuration code=%3;")
                              .arg(values.at(0))
                              .arg(values.at(1))
                              .arg(values.at(2)),
                          values.at(0));
}
