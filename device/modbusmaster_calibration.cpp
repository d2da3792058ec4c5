// Calibration: the board does the arithmetic; the tool sends reference
// values (which make the board compute a coefficient) and offset commands.
#include "device/modbusmaster.h"

#include "boardcodes.h"

#include <QDebug>
#include <QLocale>
#include <QMutexLocker>

namespace {

// Calibration-constant registers: two per value, currents from 1008,
// voltages from 1032.
constexpr int currentConstantsStart = 1008;
constexpr int voltageConstantsStart = 1032;

float parseReference(const QString &text)
{
    return QLocale().toFloat(text); // 0.0 for text the locale cannot read
}

} // namespace

void ModbusMaster::setICal(int n, const QString &text)
{
    iCalValues[n - 1] = parseReference(text);
}

void ModbusMaster::setVCal(int n, const QString &text)
{
    vCalValues[n - 1] = parseReference(text);
}

void ModbusMaster::calcICoef(int n)
{
    QMutexLocker locker(&requestLock);
    ModbusRequest *r = pollList.at(CurrentConstantsWrite);
    r->startAddress = currentConstantsStart + 2 * (n - 1);
    r->floatValues = {iCalValues.at(n - 1)};
    markBlockWrite(CurrentConstantsWrite);
}

void ModbusMaster::calcCurrentCoefs()
{
    QMutexLocker locker(&requestLock);
    ModbusRequest *r = pollList.at(CurrentConstantsWrite);
    r->startAddress = currentConstantsStart;
    r->floatValues = iCalValues;
    markBlockWrite(CurrentConstantsWrite);
}

void ModbusMaster::calcVCoef(int n)
{
    if (n == 3)
        qDebug() << "SENDING: " << vCalValues.at(2);
    QMutexLocker locker(&requestLock);
    ModbusRequest *r = pollList.at(VoltageConstantsWrite);
    r->startAddress = voltageConstantsStart + 2 * (n - 1);
    r->floatValues = {vCalValues.at(n - 1)};
    markBlockWrite(VoltageConstantsWrite);
}

void ModbusMaster::calcVoltageCoefs()
{
    QMutexLocker locker(&requestLock);
    ModbusRequest *r = pollList.at(VoltageConstantsWrite);
    r->startAddress = voltageConstantsStart;
    r->floatValues = vCalValues;
    markBlockWrite(VoltageConstantsWrite);
}

void ModbusMaster::calcIOffsets()
{
    QMutexLocker locker(&requestLock);
    queueGuardedSequence(CalibrationAccessWrite, CurrentOffsetsCommandWrite, BoardCodes::offsetCodeI);
}

void ModbusMaster::calcV1Offset()
{
    QMutexLocker locker(&requestLock);
    queueGuardedSequence(CalibrationAccessWrite, V1OffsetCommandWrite, BoardCodes::offsetCodeV1);
}

void ModbusMaster::calcV2Offset()
{
    QMutexLocker locker(&requestLock);
    queueGuardedSequence(CalibrationAccessWrite, V2OffsetCommandWrite, BoardCodes::offsetCodeV2);
}

void ModbusMaster::calcV3Offset()
{
    QMutexLocker locker(&requestLock);
    queueGuardedSequence(CalibrationAccessWrite, V3OffsetCommandWrite, BoardCodes::offsetCodeV3);
}

void ModbusMaster::calcVOffsets()
{
    calcV3Offset();
}
