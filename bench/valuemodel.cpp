/*
 * Keeps the latest data bytes under each poll index and renders them as the text a signal should
 * show on a tab. A lookup finds the table row for that signal and tab, and the row says which read
 * to decode, from which item on and as what type. Bytes that are not there read as zero, so a list
 * has its full length even after a short reply.
 */
#include "valuemodel.h"

#include "device/modbusmaster.h"

#include <QLocale>

#include <cstring>

using M = ModbusMaster;

// clang-format off
const ValueModel::Source ValueModel::sources[] = {
    {"defaultConfig", -1,               M::RunningModeRead,         Source::Register,   0,  1, 0},
    {"I_Values",      M::MeasurementTab, M::CurrentsRead,            Source::Float,      0, 12, 5},
    {"P_Values",      M::MeasurementTab, M::PowersRead,              Source::Float,      0, 12, 5},
    {"V_Values",      M::MeasurementTab, M::PowersRead,              Source::Float,     12,  3, 5},
    {"Freq_Values",   M::MeasurementTab, M::FrequencyRead,           Source::Float,      0,  1, 5},
    {"R_Values",      M::SettingsTab,    M::SensitivityRead,         Source::Signed16,   0, 12, 0},
    {"Mode_Value",    M::SettingsTab,    M::CfgRead,                 Source::Register,   0,  1, 0},
    {"AvgTime_Value", M::SettingsTab,    M::CfgRead,                 Source::Register,   4,  1, 0},
    {"I_Values",      M::CalibrationTab, M::CalibrationCurrentsRead, Source::Float,      0, 12, 4},
    {"O_Values",      M::CalibrationTab, M::OffsetsRead,             Source::Signed16,   0, 15, 0},
    {"K_Values",      M::CalibrationTab, M::CoefficientsRead,        Source::Float,      0, 15, 4},
    {"Vc_Values",     M::CalibrationTab, M::VoltagesRead,            Source::Float,      0,  3, 4},
    {"Reg_Values",    M::RegisterTab,    M::RegistrationRead,        Source::Unsigned32, 0,  3, 0},
};
// clang-format on

ValueModel::ValueModel(const QMap<int, int> &registerCounts)
{
    for (auto it = registerCounts.begin(); it != registerCounts.end(); ++it)
        data.insert(it.key(), QByteArray(2 * it.value(), '\0'));
}

void ValueModel::store(int pollIndex, const QByteArray &bytes)
{
    data.insert(pollIndex, bytes);
}

bool ValueModel::expected(const QString &signal, int tab, QStringList *list) const
{
    for (const Source &s : sources) {
        // The tab separates rows that share a name: I_Values has five decimals from CurrentsRead
        // on one tab and four from CalibrationCurrentsRead on another.
        if (signal == QLatin1String(s.signal) && (s.tab == tab || s.tab == -1)) {
            *list = render(s);
            return true;
        }
    }
    return false;
}

QStringList ValueModel::render(const Source &s) const
{
    const QLocale locale;
    QStringList list;
    // The range counts items of the row's type, not bytes: V_Values starts at float 12, which is
    // byte 48, right behind the twelve P_Values floats of the same read.
    for (int i = s.from; i < s.from + s.count; ++i) {
        switch (s.kind) {
        case Source::Float: {
            const quint32 bits = quad(s.pollIndex, 4 * i);
            float f;
            // Copies the bit pattern; a cast would convert the integer's value instead. 0x3F800000
            // becomes 1.0.
            std::memcpy(&f, &bits, sizeof f);
            list.append(locale.toString(double(f), 'f', s.decimals));
            break;
        }
        case Source::Signed16: {
            const int v = word(s.pollIndex, 2 * i);
            // Two's complement by hand: 32767 stays, 32768 becomes -32768 and 65535 becomes -1.
            list.append(QString::number(v > 32767 ? v - 65536 : v));
            break;
        }
        case Source::Unsigned32:
            list.append(QString::number(quad(s.pollIndex, 4 * i)));
            break;
        case Source::Register:
            list.append(QString::number(word(s.pollIndex, 2 * i)));
            break;
        }
    }
    return list;
}

quint32 ValueModel::quad(int pollIndex, int at) const
{
    // The high word comes first: words 1 and 2 give 65538.
    return quint32(word(pollIndex, at)) << 16 | quint32(word(pollIndex, at + 2));
}

int ValueModel::word(int pollIndex, int at) const
{
    // In a const method the map returns an empty array for an unknown index and inserts nothing;
    // the size check then yields 0.
    const QByteArray &d = data[pollIndex];
    if (at + 1 >= d.size())
        return 0;
    return static_cast<quint8>(d.at(at)) << 8 | static_cast<quint8>(d.at(at + 1));
}
