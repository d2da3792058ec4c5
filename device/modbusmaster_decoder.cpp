// Turns the latest register values of the current tab's reads into display
// texts. It looks at the whole tab, not at the reply just stored, so every
// read reply republishes the complete set.
#include "device/measurementchannels.h"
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

QStringList unsignedRegisters(const QList<int> &values, int from, int count)
{
    QStringList list;
    for (int i = from; i < from + count && i < values.size(); ++i)
        list.append(QString::number(values.at(i)));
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

// Only entries answered on this connection are published: the zeros a read
// starts with are no reading, and must neither show on a page nor fill a
// field that a later Save would write.
void ModbusMaster::decodeReply()
{
    // Only the board's own schedule has the entries decoded here.
    if (pollList.size() != PollListSize)
        return;
    if (currentRequest == pollList.at(RegistrationRead) && answered(RegistrationRead)) {
        checkIdentity();
        identifyOpenRecords();
    }
    if (answered(RunningModeRead)) {
        const int flag = pollList.at(RunningModeRead)->registerValues.at(0);
        deliver([this, flag] { emit defaultConfig(flag); });
    }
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
    case ConnectionTab:
        publishConnection();
        break;
    default:
        break;
    }
    if (currentTab != MeasurementTab && joinedTab == MeasurementTab)
        publishMeasurementSample();
}

bool ModbusMaster::answered(int index) const
{
    return pollList.at(index)->answered;
}

bool ModbusMaster::answeredThisPass(int index) const
{
    const ModbusRequest *r = pollList.at(index);
    return r->answered && r->answeredPass == passNumber;
}

// The list signals differ only in which signal carries the texts.
void ModbusMaster::publishList(void (ModbusMaster::*signal)(QStringList), const QStringList &list)
{
    deliver([this, signal, list] { emit(this->*signal)(list); });
}

void ModbusMaster::publishMeasurement()
{
    const QList<float> &powers = pollList.at(PowersRead)->floatValues;
    if (answered(CurrentsRead))
        publishList(&ModbusMaster::I_Values,
                    fixed(pollList.at(CurrentsRead)->floatValues, 0, 12, 5));
    if (answered(PowersRead)) {
        publishList(&ModbusMaster::P_Values, fixed(powers, 0, 12, 5));
        publishList(&ModbusMaster::V_Values, fixed(powers, 12, 3, 5));
    }
    if (answered(FrequencyRead))
        publishList(&ModbusMaster::Freq_Values,
                    fixed(pollList.at(FrequencyRead)->floatValues, 0, 1, 5));
    publishMeasurementSample();
}

void ModbusMaster::publishMeasurementSample()
{
    // The frequency is the pass's last read: its reply closes one pass, and
    // only a pass in which every value has been read makes a sample. A value
    // of an earlier pass (its read failed since, or another tab was shown)
    // would go into the recording with a new time stamp.
    const bool closesPass = currentRequest == pollList.at(FrequencyRead);
    if (closesPass && answeredThisPass(CurrentsRead) && answeredThisPass(PowersRead) &&
        answeredThisPass(FrequencyRead)) {
        const QVector<double> values = MeasurementChannels::fromReads(
            pollList.at(CurrentsRead)->floatValues, pollList.at(PowersRead)->floatValues,
            pollList.at(FrequencyRead)->floatValues);
        deliver([this, values] { emit Measurement_Values(values); });
    }
}

void ModbusMaster::publishSettings()
{
    if (answered(SensitivityRead))
        publishList(&ModbusMaster::R_Values,
                    signed16(pollList.at(SensitivityRead)->registerValues, 0, 12));
    if (!answered(CfgRead))
        return;
    const QList<int> &cfg = pollList.at(CfgRead)->registerValues;
    const int mode = cfg.at(0);
    deliver([this, mode] { emit Mode_Value(mode); });
    // Kept so that saveCfg sends the board's own delays and flag back. The
    // delays typed on the Connection tab are not touched: Save Comm Data
    // writes what that tab shows.
    cfgDelayBefore = cfg.at(1);
    cfgDelayAfter = cfg.at(2);
    defaultConfigFlag = cfg.at(3);
    const QString periods = QString::number(cfg.at(4));
    deliver([this, periods] { emit AvgTime_Value(periods); });
}

void ModbusMaster::publishCalibration()
{
    if (answered(CalibrationCurrentsRead))
        publishList(&ModbusMaster::I_Values,
                    fixed(pollList.at(CalibrationCurrentsRead)->floatValues, 0, 12, 4));
    if (answered(OffsetsRead))
        publishList(&ModbusMaster::O_Values,
                    signed16(pollList.at(OffsetsRead)->registerValues, 0, 15));
    if (answered(CoefficientsRead))
        publishList(&ModbusMaster::K_Values,
                    fixed(pollList.at(CoefficientsRead)->floatValues, 0, 15, 4));
    if (answered(VoltagesRead))
        publishList(&ModbusMaster::Vc_Values,
                    fixed(pollList.at(VoltagesRead)->floatValues, 0, 3, 4));
}

void ModbusMaster::publishRegistration()
{
    if (answered(RegistrationRead))
        publishList(&ModbusMaster::Reg_Values,
                    unsigned32(pollList.at(RegistrationRead)->uintValues, 3));
}

void ModbusMaster::publishConnection()
{
    if (answered(CommRead))
        publishList(&ModbusMaster::Comm_Values,
                    unsignedRegisters(pollList.at(CommRead)->registerValues, 0, 7));
}
