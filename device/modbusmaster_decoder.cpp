// Turns the latest register values of the current tab's reads into display
// texts. It looks at the whole tab, not at the reply just stored, so every
// read reply republishes the complete set.
#include "device/modbusmaster.h"

#include <QLocale>

namespace {

QStringList fixed(const QList<float> &values, int from, int count, int decimals)
{
    const QLocale locale;
    QStringList list;
    for (int i = from; i < from + count && i < values.size(); ++i)
        list.append(locale.toString(double(values.at(i)), 'f', decimals));
    return list;
}

QStringList signed16(const QList<int> &values, int from, int count)
{
    QStringList list;
    for (int i = from; i < from + count && i < values.size(); ++i) {
        const int v = values.at(i);
        list.append(QString::number(v > 32767 ? v - 65536 : v));
    }
    return list;
}

QStringList unsigned32(const QList<quint32> &values, int count)
{
    QStringList list;
    for (int i = 0; i < count && i < values.size(); ++i)
        list.append(QString::number(static_cast<unsigned long>(values.at(i))));
    return list;
}

} // namespace

void ModbusMaster::decodeReply()
{
    // Only the board's own schedule has the entries decoded here.
    if (pollList.size() != PollListSize)
        return;
    emit defaultConfig(pollList.at(RunningModeRead)->registerValues.at(0));
    switch (currentTab) {
    case MeasurementTab:
        publishMeasurement();
        break;
    case SettingsTab:
        publishSettings();
        break;
    case CalibrationTab:
        publishCalibration();
        break;
    case RegisterTab:
        publishRegistration();
        break;
    default:
        break;
    }
}

void ModbusMaster::publishMeasurement()
{
    const QList<float> &powers = pollList.at(PowersRead)->floatValues;
    emit I_Values(fixed(pollList.at(CurrentsRead)->floatValues, 0, 12, 5));
    emit P_Values(fixed(powers, 0, 12, 5));
    emit V_Values(fixed(powers, 12, 3, 5));
    emit Freq_Values(fixed(pollList.at(FrequencyRead)->floatValues, 0, 1, 5));
}

void ModbusMaster::publishSettings()
{
    const QList<int> &cfg = pollList.at(CfgRead)->registerValues;
    emit R_Values(signed16(pollList.at(SensitivityRead)->registerValues, 0, 12));
    emit Mode_Value(cfg.at(0));
    // Kept so that saveCfg sends the board's own delays and flag back; only
    // once the board has answered, or a save would write back the zeros the
    // read started with.
    if (pollList.at(CfgRead)->answered) {
        delayBefore = cfg.at(1);
        delayAfter = cfg.at(2);
        defaultConfigFlag = cfg.at(3);
    }
    emit AvgTime_Value(QString::number(cfg.at(4)));
}

void ModbusMaster::publishCalibration()
{
    emit I_Values(fixed(pollList.at(CalibrationCurrentsRead)->floatValues, 0, 12, 4));
    emit O_Values(signed16(pollList.at(OffsetsRead)->registerValues, 0, 15));
    emit K_Values(fixed(pollList.at(CoefficientsRead)->floatValues, 0, 15, 4));
    emit Vc_Values(fixed(pollList.at(VoltagesRead)->floatValues, 0, 3, 4));
}

void ModbusMaster::publishRegistration()
{
    emit Reg_Values(unsigned32(pollList.at(RegistrationRead)->uintValues, 3));
}
