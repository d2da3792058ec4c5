// Staging and saving the board's configuration: sensitivities, Vscr codes,
// counters, mode and periods, and the reset to factory defaults.
#include "device/boardregisters.h"
#include "device/modbusmaster.h"

#include "boardcodes.h"

#include <QMutexLocker>

namespace {

int vscrCode(const QString &text)
{
    if (text == QLatin1String("V1"))
        return 1;
    if (text == QLatin1String("V2"))
        return 2;
    if (text == QLatin1String("V3"))
        return 3;
    return 0;
}

int counterModeCode(const QString &text)
{
    if (text == QLatin1String("ON"))
        return 0;
    if (text == QLatin1String("OFF"))
        return 1;
    if (text == QLatin1String("ON+OFF"))
        return 2;
    return 3;
}

} // namespace

void ModbusMaster::setSensAt(int n, const QString &text)
{
    sensitivities[n - 1] = text.toInt();
}

void ModbusMaster::setSens(const QString &text)
{
    for (int n = 1; n <= sensitivities.size(); ++n)
        setSensAt(n, text);
}

void ModbusMaster::setVscrAt(int n, const QString &text)
{
    vscrCodes[n - 1] = vscrCode(text);
}

void ModbusMaster::setVscr(const QString &text)
{
    for (int n = 1; n <= vscrCodes.size(); ++n)
        setVscrAt(n, text);
}

void ModbusMaster::setCNTAt(int n, const QString &text)
{
    counterValues[n - 1] = text.toInt();
}

void ModbusMaster::setRvalAt(int n, const QString &text)
{
    rollValues[n - 1] = text.toInt();
}

void ModbusMaster::setCNTModeAt(int n, const QString &text)
{
    counterModes[n - 1] = counterModeCode(text);
}

void ModbusMaster::setNewMode(const QString &text)
{
    if (text == QLatin1String("DC"))
        newMode = 0;
    else if (text == QLatin1String("AC"))
        newMode = 1;
}

void ModbusMaster::setNewAvgTime(const QString &text)
{
    newAvgTime = text.toInt();
}

QString ModbusMaster::outOfRange(const QList<int> &values, int lowest, int highest,
                                 const QString &name)
{
    for (int i = 0; i < values.size(); ++i) {
        const int v = values.at(i);
        if (v < lowest || v > highest)
            return redText(tr("Not saved: %1 %2 is %3; allowed from %4 to %5.")
                               .arg(name, values.size() > 1 ? QString::number(i + 1) : QString(),
                                    QString::number(v))
                               .arg(lowest)
                               .arg(highest)
                               .simplified());
    }
    return QString();
}

void ModbusMaster::saveVscrs()
{
    saveRegisterBlock(VscrWrite, vscrCodes, tr("Save Vscr"));
}

// Sensitivities are signed 16-bit registers: a value outside that range
// would reach the board as another number, so it is refused, not cut.
void ModbusMaster::saveSensitivity()
{
    const QString refusal = outOfRange(sensitivities, -32768, 32767, tr("sensitivity of sensor"));
    if (!refusal.isEmpty()) {
        emit saveRefused(refusal);
        return;
    }
    saveRegisterBlock(SensitivityWrite, sensitivities, tr("Save Sensitivity"));
}

void ModbusMaster::saveCNT()
{
    saveRegisterBlock(CounterWrite, counterValues, tr("Save CNT"));
}

void ModbusMaster::saveRval()
{
    saveRegisterBlock(RollValueWrite, rollValues, tr("Save Rval"));
}

void ModbusMaster::saveCNTMode()
{
    saveRegisterBlock(CounterModeWrite, counterModes, tr("Save CNT Mode"));
}

void ModbusMaster::saveCfg()
{
    const QString refusal = outOfRange({newAvgTime}, 0, 65535, tr("number of periods"));
    if (!refusal.isEmpty()) {
        emit saveRefused(refusal);
        return;
    }
    // Delays and flag are the board's own, as the configuration block last
    // read from it holds them, whatever tab was shown when it was read; taken
    // under the lock, as the engine stores them, and only once that read has
    // answered on this connection.
    QList<int> values;
    {
        QMutexLocker locker(&requestLock);
        const ModbusRequest *read = pollList.at(CfgRead);
        if (read->answered) {
            const QList<int> &board = read->registerValues;
            values = BoardRegisters::of(
                Configuration{newMode, board.at(1), board.at(2), board.at(3), newAvgTime});
        }
    }
    if (values.isEmpty()) {
        emit saveRefused(notReadYet(tr("the board's configuration")));
        return;
    }
    saveRegisterBlock(CfgWrite, values, tr("Save Cfg"));
}

void ModbusMaster::resetToDefault()
{
    queueRecordedSequence(tr("Reset Board To Defaults"), SettingsAccessWrite, ResetCommandWrite,
                          BoardCodes::resetCode,
                          QStringLiteral("reset command=%1;").arg(BoardCodes::resetCode));
}
