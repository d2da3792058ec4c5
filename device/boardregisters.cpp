/*
 * Turns typed settings into the list of numbers for a register block, makes settings back from
 * such a list, and tells why a list does not fit its block. Configuration and communication
 * settings are placed by name through BoardMap in both directions, while settings that already
 * hold a list hand it over unchanged. Converting checks no ranges: that is left to the two misfit
 * functions, which a caller has to call itself. No state is kept between calls.
 */
#include "device/boardregisters.h"

#include "device/modbusmaster.h"

#include <QCoreApplication>
#include <QPair>

namespace {

using Named = QList<QPair<QString, int>>;

QString tr(const char *text)
{
    return QCoreApplication::translate("BoardRegisters", text);
}

// Each value goes where the register map places it in its block, so the
// order of a struct's fields never decides the order on the wire.
QList<int> inBlock(BoardMap::Block block, const Named &values)
{
    const BoardMap::BlockInfo &info = BoardMap::block(block);
    QList<int> registers;
    // One zero for each value, so the places can be filled in whatever order the names come; a
    // value missing from the list stays 0.
    for (int i = 0; i < info.values.size(); ++i)
        registers.append(0);
    for (const auto &named : values) {
        // Looked up in this block only: "mode" and the two delays are in both the communication
        // and the configuration block, and each block sets its own places.
        const BoardMap::Value *v = BoardMap::value(block, named.first);
        Q_ASSERT(v != nullptr);
        registers[v->offset] = named.second;
    }
    return registers;
}

int valueIn(BoardMap::Block block, const QList<int> &registers, const char *name)
{
    const BoardMap::Value *v = BoardMap::value(block, QLatin1String(name));
    Q_ASSERT(v != nullptr);
    // A list too short to reach this value gives 0, not an out-of-range access.
    return registers.value(v->offset);
}

QString countMisfit(const BoardMap::BlockInfo &info, int first, int count)
{
    // With 3 values in the block, first 2 and count 2 end at value 3 and fit; first 3 and count 2
    // would end at 4 and do not. A count of 0 is a misfit too.
    if (count > 0 && first >= 1 && first - 1 + count <= info.values.size())
        return QString();
    return tr("values %1 to %2 given; the block holds values 1 to %3")
        .arg(first)
        .arg(first - 1 + count)
        .arg(info.values.size());
}

} // namespace

QList<int> BoardRegisters::of(const Sensitivities &sensitivities)
{
    return sensitivities.values;
}

QList<int> BoardRegisters::of(const VscrCodes &codes)
{
    return codes.values;
}

QList<int> BoardRegisters::of(const Configuration &c)
{
    return inBlock(BoardMap::Configuration,
                   {{QStringLiteral("mode"), c.mode},
                    {QStringLiteral("delay before"), c.delayBefore},
                    {QStringLiteral("delay after"), c.delayAfter},
                    {QStringLiteral("running-mode flag"), c.runningModeFlag},
                    {QStringLiteral("periods"), c.periods}});
}

QList<int> BoardRegisters::of(const CommSettings &s)
{
    return inBlock(BoardMap::CommSettings,
                   {{QStringLiteral("unit ID"), s.unitId},
                    {QStringLiteral("baud rate"), static_cast<int>(s.baudRate)},
                    {QStringLiteral("parity"), s.parity},
                    {QStringLiteral("stop bits"), s.stopBits},
                    {QStringLiteral("mode"), s.mode},
                    {QStringLiteral("delay before"), s.delayBefore},
                    {QStringLiteral("delay after"), s.delayAfter}});
}

QList<int> BoardRegisters::of(const Counters &counters)
{
    return counters.values;
}

QList<int> BoardRegisters::of(const RollValues &rollValues)
{
    return rollValues.values;
}

QList<int> BoardRegisters::of(const CounterModes &modes)
{
    return modes.values;
}

// One whole 32-bit number for each value, not split into registers here. The order is fixed by
// this line and not looked up in the map.
QList<quint32> BoardRegisters::of(const Registration &r)
{
    return {r.serialNumber, r.firmwareVersion, r.configurationCode};
}

Configuration BoardRegisters::configurationOf(const QList<int> &registers)
{
    const auto at = [&registers](const char *name) {
        return valueIn(BoardMap::Configuration, registers, name);
    };
    Configuration c;
    c.mode = at("mode");
    c.delayBefore = at("delay before");
    c.delayAfter = at("delay after");
    c.runningModeFlag = at("running-mode flag");
    c.periods = at("periods");
    return c;
}

CommSettings BoardRegisters::commSettingsOf(const QList<int> &registers)
{
    const auto at = [&registers](const char *name) {
        return valueIn(BoardMap::CommSettings, registers, name);
    };
    CommSettings s;
    s.unitId = at("unit ID");
    s.baudRate = static_cast<unsigned>(at("baud rate"));
    s.parity = at("parity");
    s.stopBits = at("stop bits");
    s.mode = at("mode");
    s.delayBefore = at("delay before");
    s.delayAfter = at("delay after");
    return s;
}

QString BoardRegisters::misfit(BoardMap::Block block, const QList<int> &registers)
{
    const BoardMap::BlockInfo &info = BoardMap::block(block);
    // Checked first, so that one index is valid in both lists below.
    if (registers.size() != info.values.size())
        return tr("%1 values given; the block holds %2")
            .arg(registers.size())
            .arg(info.values.size());
    for (int i = 0; i < registers.size(); ++i) {
        const BoardMap::Value &v = info.values.at(i);
        const int r = registers.at(i);
        // Signed values must come as the number they stand for: where the map allows -32768 to
        // 32767, -5 fits but its register form 65531 is refused. Only the first misfit is
        // reported.
        if (r < v.lowest || r > v.highest)
            return tr("%1 is %2; it takes %3").arg(v.name).arg(r).arg(v.rangeText());
    }
    return QString();
}

QString BoardRegisters::misfit(BoardMap::Block block, int first, const QList<float> &references)
{
    const BoardMap::BlockInfo &info = BoardMap::block(block);
    QString count = countMisfit(info, first, references.size());
    if (!count.isEmpty())
        return count;
    for (int i = 0; i < references.size(); ++i) {
        // `first` counts from 1, so with first 3 the first reference is checked against the value
        // at index 2.
        const BoardMap::Value &v = info.values.at(first - 1 + i);
        const float r = references.at(i);
        // Must come before the range test: a NaN compares false with both limits and would pass
        // it.
        if (!ModbusMaster::isUsableReference(r))
            return tr("%1 is not a usable number").arg(v.name);
        if (r < v.lowest || r > v.highest)
            return tr("%1 is %2; it takes %3").arg(v.name).arg(double(r)).arg(v.rangeText());
    }
    return QString();
}
