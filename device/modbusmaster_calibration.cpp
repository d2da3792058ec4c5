// Calibration: the board does the arithmetic; the tool sends reference
// values (which make the board compute a coefficient) and offset commands.
#include "device/boardmap.h"
#include "device/devicelog.h"
#include "device/modbusmaster.h"

#include "boardcodes.h"

#include <QLocale>
#include <QMutexLocker>
#include <cmath>
#include <limits>

namespace {

// Where a reference goes: the register of value `n` (from 1) of the block
// the poll list writes at `index`, two registers each.
int referenceRegister(int index, int n)
{
    // Each reference is a 32-bit float across two 16-bit registers, so n = 3 gives the block's
    // address + 4.
    return BoardMap::block(BoardMap::schedule().at(index).block).address + 2 * (n - 1);
}

// Text the locale cannot read is kept as NaN, never as 0.0: a reference of
// 0 makes the board's coefficient 0, and only a number the user typed may
// reach the board.
float parseReference(const QString &text)
{
    bool ok = false;
    // The default locale decides the decimal sign, so the same text can be a number on one PC and
    // unreadable on another.
    const float value = QLocale().toFloat(text, &ok);
    return ok ? value : std::numeric_limits<float>::quiet_NaN();
}

} // namespace

// Refuses NaN, both infinities and zero; negative zero compares equal to zero and is refused too,
// while negative numbers pass.
bool ModbusMaster::isUsableReference(float value)
{
    return std::isfinite(value) && value != 0.0f;
}

// Parses exactly as setICal and setVCal do, so a text accepted here is also accepted later by
// sendReferences.
bool ModbusMaster::isUsableReference(const QString &text)
{
    return isUsableReference(parseReference(text));
}

// Only stages the value; nothing is sent until calcICoef or calcCurrentCoefs. Unreadable text
// replaces an earlier good number with NaN, so a later send is refused instead of using the old
// number. n counts from 1.
void ModbusMaster::setICal(int n, const QString &text)
{
    iCalValues[n - 1] = parseReference(text);
}

void ModbusMaster::setVCal(int n, const QString &text)
{
    vCalValues[n - 1] = parseReference(text);
}

void ModbusMaster::sendReferences(int index, int start, const QList<float> &values, int firstNumber,
                                  const QString &what, const QString &operation)
{
    // The whole list is checked before anything is recorded or marked for writing, so one bad
    // value stops them all. With firstNumber 1, a bad value at i = 2 is reported as number 3.
    for (int i = 0; i < values.size(); ++i) {
        if (!isUsableReference(values.at(i))) {
            emit saveRefused(redText(tr("Not sent: the reference for %1 %2 is not a usable number.")
                                         .arg(what)
                                         .arg(firstNumber + i)));
            return;
        }
    }
    // Nine significant digits are enough to identify any float exactly, so the record shows the
    // very value sent.
    QString sent;
    for (int i = 0; i < values.size(); ++i)
        sent += QStringLiteral("%1 reference %2=%3;")
                    .arg(what)
                    .arg(firstNumber + i)
                    .arg(double(values.at(i)), 0, 'g', 9);
    // A negative result ends the operation here, with the poll list entry still unchanged.
    const qint64 record = recordOperation(operation, sent);
    if (record < 0)
        return;
    // Address, values and write mark change under one lock, so whoever takes requestLock never
    // sees a new address with old values.
    QMutexLocker locker(&requestLock);
    ModbusRequest *r = pollList.at(index);
    // Single and whole-block sends share this entry, so the address must be set each time: a send
    // for one sensor leaves it pointing inside the block.
    r->startAddress = start;
    r->floatValues = values;
    markBlockWrite(index, record);
}

void ModbusMaster::calcICoef(int n)
{
    sendReferences(CurrentConstantsWrite, referenceRegister(CurrentConstantsWrite, n),
                   {iCalValues.at(n - 1)}, n, tr("sensor"),
                   tr("Calibrate NOW! of sensor %1").arg(n));
}

void ModbusMaster::calcCurrentCoefs()
{
    sendReferences(CurrentConstantsWrite, referenceRegister(CurrentConstantsWrite, 1), iCalValues,
                   1, tr("sensor"), tr("Calibrate All"));
}

void ModbusMaster::calcVCoef(int n)
{
    // Logged before the check in sendReferences, so a refused value can appear here too.
    if (n == 3)
        qCDebug(lcDevice) << "SENDING: " << vCalValues.at(2);
    sendReferences(VoltageConstantsWrite, referenceRegister(VoltageConstantsWrite, n),
                   {vCalValues.at(n - 1)}, n, tr("voltage"),
                   tr("Calculate Coefficient of voltage %1").arg(n));
}

void ModbusMaster::calcVoltageCoefs()
{
    sendReferences(VoltageConstantsWrite, referenceRegister(VoltageConstantsWrite, 1), vCalValues,
                   1, tr("voltage"), tr("Calculate Coefficients of all voltages"));
}

// Needs no staged reference. It runs as a queued sequence, whose success finishQueuedWrite leaves
// unannounced on the Calibration tab; a failed step is still reported.
void ModbusMaster::calcIOffsets()
{
    queueRecordedSequence(tr("Calculate I Offsets"), CalibrationAccessWrite,
                          CurrentOffsetsCommandWrite, BoardCodes::offsetCodeI,
                          QStringLiteral("offset command=%1;").arg(BoardCodes::offsetCodeI));
}

void ModbusMaster::calcV1Offset()
{
    queueRecordedSequence(tr("Calculate Offset of voltage 1"), CalibrationAccessWrite,
                          V1OffsetCommandWrite, BoardCodes::offsetCodeV1,
                          QStringLiteral("offset command=%1;").arg(BoardCodes::offsetCodeV1));
}

void ModbusMaster::calcV2Offset()
{
    queueRecordedSequence(tr("Calculate Offset of voltage 2"), CalibrationAccessWrite,
                          V2OffsetCommandWrite, BoardCodes::offsetCodeV2,
                          QStringLiteral("offset command=%1;").arg(BoardCodes::offsetCodeV2));
}

void ModbusMaster::calcV3Offset()
{
    queueRecordedSequence(tr("Calculate Offset of voltage 3"), CalibrationAccessWrite,
                          V3OffsetCommandWrite, BoardCodes::offsetCodeV3,
                          QStringLiteral("offset command=%1;").arg(BoardCodes::offsetCodeV3));
}

void ModbusMaster::calcVOffsets()
{
    calcV3Offset();
}
