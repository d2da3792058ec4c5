// Turns the latest register values of the current tab's reads into display
// texts. It looks at the whole tab, not at the reply just stored, so every
// read reply republishes the complete set.
#include "device/boardmap.h"
#include "device/measurementchannels.h"
#include "device/modbusmaster.h"

#include <QLocale>

namespace {

// One value as its page shows it: a float with the page's decimals, a
// 32-bit number, or a register read as its value says, signed or not.
QString valueText(const ModbusRequest &read, BoardMap::Format format, const BoardMap::Value &v,
                  int decimals)
{
    switch (format) {
    case BoardMap::Float32:
        return QLocale().toString(double(read.floatValues.value(v.offset)), 'f', decimals);
    case BoardMap::UInt32:
        return QString::number(static_cast<unsigned long>(read.uintValues.value(v.offset)));
    default: {
        const int raw = read.registerValues.value(v.offset);
        return QString::number(v.isSigned && raw > 32767 ? raw - 65536 : raw);
    }
    }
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
    publishTypedValues();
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
    if (currentTab != MeasurementTab && joinedTab() == MeasurementTab)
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

// The texts of the values of the read at `index` whose names start with
// `family` (all of them for an empty one), in the block's order.
QStringList ModbusMaster::valueTexts(int index, int decimals, const QString &family) const
{
    const ModbusRequest *read = pollList.at(index);
    const BoardMap::BlockInfo &block = BoardMap::block(BoardMap::schedule().at(index).block);
    QStringList list;
    for (const BoardMap::Value &v : block.values)
        if (v.name.startsWith(family))
            list.append(valueText(*read, block.format, v, decimals));
    return list;
}

// The list signals differ only in which signal carries the texts.
void ModbusMaster::publishList(void (ModbusMaster::*signal)(QStringList), const QStringList &list)
{
    deliver([this, signal, list] { emit(this->*signal)(list); });
}

void ModbusMaster::publishMeasurement()
{
    if (answered(CurrentsRead))
        publishList(&ModbusMaster::I_Values, valueTexts(CurrentsRead, 5));
    if (answered(PowersRead)) {
        publishList(&ModbusMaster::P_Values, valueTexts(PowersRead, 5, QStringLiteral("power")));
        publishList(&ModbusMaster::V_Values, valueTexts(PowersRead, 5, QStringLiteral("voltage")));
    }
    if (answered(FrequencyRead))
        publishList(&ModbusMaster::Freq_Values, valueTexts(FrequencyRead, 5));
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
        publishList(&ModbusMaster::R_Values, valueTexts(SensitivityRead, 0));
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
        publishList(&ModbusMaster::I_Values, valueTexts(CalibrationCurrentsRead, 4));
    if (answered(OffsetsRead))
        publishList(&ModbusMaster::O_Values, valueTexts(OffsetsRead, 0));
    if (answered(CoefficientsRead))
        publishList(&ModbusMaster::K_Values, valueTexts(CoefficientsRead, 4));
    if (answered(VoltagesRead))
        publishList(&ModbusMaster::Vc_Values, valueTexts(VoltagesRead, 4));
}

void ModbusMaster::publishRegistration()
{
    if (answered(RegistrationRead))
        publishList(&ModbusMaster::Reg_Values, valueTexts(RegistrationRead, 0));
}

void ModbusMaster::publishConnection()
{
    if (answered(CommRead))
        publishList(&ModbusMaster::Comm_Values, valueTexts(CommRead, 0));
}
