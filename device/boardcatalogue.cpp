/*
 * Keeps one table of the values a board file stores, built from the register map on first use.
 * readIndexes() says which reads the table needs; once they are answered, fromPollList() or
 * answeredIn() turns the poll list into named raw numbers. checkValue() tests such a number
 * against its table entry, and shownText() formats it for people by its name. Raw means the
 * register bits as an unsigned number, also for signed and floating values.
 */
#include "device/boardcatalogue.h"

#include "device/boardmap.h"
#include "protocol/modbusrequest.h"

#include <QLocale>
#include <QStringList>
#include <cstring>

namespace {

using Entry = BoardCatalogue::Entry;

// The raw numbers a value may hold, as a board file stores them: a signed
// or floating value may hold any pattern of its registers' bits.
void rawRange(const BoardMap::Value &v, BoardMap::Format format, quint32 *lowest, quint32 *highest)
{
    // One signed register holding -1 is stored as 65535, so its limits are 0 to 65535; two
    // registers reach 4294967295. The map's own lowest and highest are not applied to these
    // values.
    if (format == BoardMap::Float32 || v.isSigned) {
        *lowest = 0;
        *highest = v.registers == 2 ? 0xFFFFFFFFu : 0xFFFFu;
        return;
    }
    *lowest = quint32(v.lowest);
    *highest = quint32(v.highest);
}

// Every value of the blocks a board file holds, in their order, with the
// read that fetches it and how a restore writes it.
QList<Entry> buildEntries()
{
    QList<Entry> list;
    for (BoardMap::Block id : BoardMap::fileBlocks()) {
        const BoardMap::BlockInfo &block = BoardMap::block(id);
        for (const BoardMap::Value &v : block.values) {
            if (v.path == BoardMap::NotInFile)
                continue;
            Entry e{v.name,      v.address(block.address),
                    v.registers, BoardMap::readIndex(id),
                    v.offset,    0,
                    0,           v.path};
            rawRange(v, block.format, &e.lowest, &e.highest);
            list.append(e);
        }
    }
    return list;
}

quint32 rawValue(const ModbusRequest &read, int offset)
{
    switch (read.readFormat) {
    case ModbusRequest::Float32: {
        const float value = read.floatValues.value(offset);
        quint32 bits = 0;
        // Copies the bit pattern without conversion: 1.0 becomes 0x3F800000, so no digits are lost
        // to rounding.
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    }
    case ModbusRequest::UInt32:
        return read.uintValues.value(offset);
    default:
        // The mask keeps the low sixteen bits, so a register held as -1 comes out as 65535, within
        // the limits rawRange() gives.
        return static_cast<quint32>(read.registerValues.value(offset)) & 0xFFFFu;
    }
}

} // namespace

const QList<BoardCatalogue::Entry> &BoardCatalogue::entries()
{
    // Built once and kept until the program ends, so the pointers find() returns stay valid.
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
    // Several values can share a read, so each index is taken once, in order of first appearance.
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
        // One absent or unanswered read empties the whole result, so a caller never gets a partial
        // board; answeredIn() skips such values instead.
        if (read == nullptr || !read->answered)
            return {};
        values.append({e.name, e.address, rawValue(*read, e.offset)});
    }
    return values;
}

BoardValues BoardCatalogue::answeredIn(const QList<ModbusRequest *> &pollList)
{
    BoardValues values;
    for (const Entry &e : entries()) {
        const ModbusRequest *read = pollList.value(e.readIndex, nullptr);
        if (read != nullptr && read->answered)
            values.append({e.name, e.address, rawValue(*read, e.offset)});
    }
    return values;
}

QString BoardCatalogue::shownText(const QString &name, quint32 raw)
{
    static const QStringList parities{QStringLiteral("None"), QStringLiteral("Odd"),
                                      QStringLiteral("Even")};
    static const QStringList modes{QStringLiteral("DC"), QStringLiteral("AC")};
    // A code beyond the list falls through to the plain number at the end: parity 2 shows as Even,
    // 3 as 3.
    if (name == QLatin1String("parity") && raw < quint32(parities.size()))
        return parities.at(int(raw));
    if (name == QLatin1String("mode") && raw < quint32(modes.size()))
        return modes.at(int(raw));
    if (name.contains(QLatin1String("coefficient"))) {
        float value = 0;
        std::memcpy(&value, &raw, sizeof value);
        // Seven significant digits: 1.0 gives "1", which becomes "1.0" below. An exponent, "nan"
        // or "inf" is recognised by its letter and left alone.
        QString text = QLocale::c().toString(double(value), 'g', 7);
        // "1" would read as a count; the page shows a coefficient as a decimal.
        if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) &&
            !text.contains(QLatin1Char('n')) && !text.contains(QLatin1Char('i')))
            text += QStringLiteral(".0");
        return text;
    }
    // Reads the number as a signed sixteen-bit register: 65535 shows as -1 and 32768 as -32768,
    // while 32767 stays.
    if (name.startsWith(QLatin1String("sensitivity")) || name.contains(QLatin1String("offset")))
        return QString::number(raw > 32767 ? int(raw) - 65536 : int(raw));
    return QString::number(raw);
}

// Returns an empty string for an acceptable value, otherwise the first objection, tested in the
// order name, address, range, baud rate.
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
