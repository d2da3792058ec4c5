#include "device/boardcatalogue.h"

#include "device/modbusmaster.h"

#include <QLocale>
#include <QStringList>
#include <cstring>

namespace {

using Entry = BoardCatalogue::Entry;

void addFamily(QList<Entry> &list, const QString &name, int first, int count, int registers,
               int readIndex, int offset, quint32 highest, BoardCatalogue::WritePath path)
{
    for (int i = 0; i < count; ++i)
        list.append({name.arg(i + 1), first + i * registers, registers, readIndex, offset + i, 0,
                     highest, path});
}

QList<Entry> buildEntries()
{
    using C = BoardCatalogue;
    using M = ModbusMaster;
    QList<Entry> list = {
        {QStringLiteral("unit ID"), 900, 1, M::CommRead, 0, 1, 247, C::LineSetting},
        {QStringLiteral("baud rate"), 901, 1, M::CommRead, 1, 9600, 57600, C::LineSetting},
        {QStringLiteral("parity"), 902, 1, M::CommRead, 2, 0, 2, C::LineSetting},
        {QStringLiteral("stop bits"), 903, 1, M::CommRead, 3, 1, 2, C::LineSetting},
        {QStringLiteral("mode"), 904, 1, M::CommRead, 4, 0, 1, C::CfgBlock},
        {QStringLiteral("delay before"), 905, 1, M::CommRead, 5, 0, 65535, C::CommBlock},
        {QStringLiteral("delay after"), 906, 1, M::CommRead, 6, 0, 65535, C::CommBlock},
        {QStringLiteral("running-mode flag"), 907, 1, M::CfgRead, 3, 0, 65535, C::ReadOnly},
        {QStringLiteral("periods"), 908, 1, M::CfgRead, 4, 0, 65535, C::CfgBlock},
        {QStringLiteral("serial number"), 909, 2, M::RegistrationRead, 0, 0, 0xFFFFFFFFu,
         C::Registration},
        {QStringLiteral("firmware version"), 911, 2, M::RegistrationRead, 1, 0, 0xFFFFFFFFu,
         C::Registration},
        {QStringLiteral("configuration code"), 913, 2, M::RegistrationRead, 2, 0, 0xFFFFFFFFu,
         C::Registration},
    };
    addFamily(list, QStringLiteral("roll value %1"), 929, 4, 1, M::CounterConfigRead, 0, 65535,
              C::RollValues);
    addFamily(list, QStringLiteral("counter mode %1"), 933, 4, 1, M::CounterConfigRead, 4, 3,
              C::CounterModes);
    addFamily(list, QStringLiteral("sensitivity %1"), 939, 12, 1, M::SensitivityRead, 0, 65535,
              C::Sensitivity);
    addFamily(list, QStringLiteral("current offset %1"), 951, 12, 1, M::OffsetsRead, 0, 65535,
              C::ReadOnly);
    addFamily(list, QStringLiteral("voltage offset %1"), 963, 3, 1, M::OffsetsRead, 12, 65535,
              C::ReadOnly);
    addFamily(list, QStringLiteral("Vscr code %1"), 966, 12, 1, M::VscrRead, 0, 3, C::VscrBlock);
    addFamily(list, QStringLiteral("current coefficient %1"), 978, 12, 2, M::CoefficientsRead, 0,
              0xFFFFFFFFu, C::ReadOnly);
    addFamily(list, QStringLiteral("voltage coefficient %1"), 1002, 3, 2, M::CoefficientsRead, 12,
              0xFFFFFFFFu, C::ReadOnly);
    return list;
}

quint32 rawValue(const ModbusRequest &read, int offset)
{
    switch (read.readFormat) {
    case ModbusRequest::Float32: {
        const float value = read.floatValues.value(offset);
        quint32 bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    }
    case ModbusRequest::UInt32:
        return read.uintValues.value(offset);
    default:
        return static_cast<quint32>(read.registerValues.value(offset)) & 0xFFFFu;
    }
}

} // namespace

const QList<BoardCatalogue::Entry> &BoardCatalogue::entries()
{
    static const QList<Entry> list = buildEntries();
    return list;
}

const BoardCatalogue::Entry *BoardCatalogue::find(const QString &name)
{
    for (const Entry &e : entries())
        if (e.name == name)
            return &e;
    return nullptr;
}

QList<int> BoardCatalogue::readIndexes()
{
    QList<int> indexes;
    for (const Entry &e : entries())
        if (!indexes.contains(e.readIndex))
            indexes.append(e.readIndex);
    return indexes;
}

BoardValues BoardCatalogue::fromPollList(const QList<ModbusRequest *> &pollList)
{
    BoardValues values;
    for (const Entry &e : entries()) {
        const ModbusRequest *read = pollList.value(e.readIndex, nullptr);
        if (read == nullptr || !read->answered)
            return {};
        values.append({e.name, e.address, rawValue(*read, e.offset)});
    }
    return values;
}

QString BoardCatalogue::shownText(const QString &name, quint32 raw)
{
    static const QStringList parities{QStringLiteral("None"), QStringLiteral("Odd"),
                                      QStringLiteral("Even")};
    static const QStringList modes{QStringLiteral("DC"), QStringLiteral("AC")};
    if (name == QLatin1String("parity") && raw < quint32(parities.size()))
        return parities.at(int(raw));
    if (name == QLatin1String("mode") && raw < quint32(modes.size()))
        return modes.at(int(raw));
    if (name.contains(QLatin1String("coefficient"))) {
        float value = 0;
        std::memcpy(&value, &raw, sizeof value);
        QString text = QLocale::c().toString(double(value), 'g', 7);
        // "1" would read as a count; the page shows a coefficient as a decimal.
        if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) &&
            !text.contains(QLatin1Char('n')) && !text.contains(QLatin1Char('i')))
            text += QStringLiteral(".0");
        return text;
    }
    if (name.startsWith(QLatin1String("sensitivity")) || name.contains(QLatin1String("offset")))
        return QString::number(raw > 32767 ? int(raw) - 65536 : int(raw));
    return QString::number(raw);
}

QString BoardCatalogue::checkValue(const BoardValue &value)
{
    const Entry *e = find(value.name);
    if (e == nullptr)
        return QStringLiteral("unknown value \"%1\"").arg(value.name);
    if (e->address != value.address)
        return QStringLiteral("%1 is at register %2, not %3")
            .arg(value.name)
            .arg(e->address)
            .arg(value.address);
    if (value.raw < e->lowest || value.raw > e->highest)
        return QStringLiteral("%1 is %2; allowed from %3 to %4")
            .arg(value.name)
            .arg(value.raw)
            .arg(e->lowest)
            .arg(e->highest);
    // The board runs at four rates only: any other number inside the range
    // is no setting of it.
    static const QList<quint32> rates{9600, 19200, 38400, 57600};
    if (value.name == QLatin1String("baud rate") && !rates.contains(value.raw))
        return QStringLiteral("baud rate is %1; the board takes 9600, 19200, 38400 or 57600")
            .arg(value.raw);
    return QString();
}
