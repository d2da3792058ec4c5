/*
 * Compares the values read from a board with those in a board file and gives each one an action
 * that a restore can follow. compare() asks otherBoard() whether the serial numbers differ, then
 * takes each value's restore path from the catalogue to choose its action. toWrite() and
 * keptText() work on the rows that come out of it.
 */
#include "device/boarddiff.h"

#include "device/boardcatalogue.h"
#include "device/boardfile.h"

#include <QLocale>
#include <cstring>

namespace {

QString keptReason(BoardMap::FilePath path)
{
    if (path == BoardMap::LineSetting)
        return QStringLiteral("line setting: change it on the Connection tab");
    return QStringLiteral("computed by the board");
}

} // namespace

bool BoardDiff::otherBoard(const BoardValues &board, const BoardFile &file)
{
    const QString serial = QStringLiteral("serial number");
    for (const BoardValue &b : board)
        if (b.name == serial)
            return b.raw != file.raw(serial);
    // Board values without a serial number count as the same board.
    return false;
}

QList<BoardDiff::Row> BoardDiff::compare(const BoardValues &board, const BoardFile &file,
                                         bool withRegistration, bool allowOtherSerial)
{
    const bool foreign = otherBoard(board, file) && !allowOtherSerial;
    QList<Row> rows;
    for (const BoardValue &b : board) {
        const BoardCatalogue::Entry *entry = BoardCatalogue::find(b.name);
        if (entry == nullptr)
            continue;
        Row row;
        row.name = b.name;
        row.onBoard = b.raw;
        row.inFile = file.raw(b.name);
        // This test stands first, so registration values nobody asked for are LeftOut even when
        // they are equal. Equality comes next, so Refuse, Keep and Write apply to values that
        // differ.
        if (entry->path == BoardMap::Registration && !withRegistration)
            row.action = LeftOut;
        else if (!row.differs())
            row.action = Same;
        else if (entry->path == BoardMap::Registration && foreign) {
            row.action = Refuse;
            row.reason = QStringLiteral("the file is of another board (serial number %1): "
                                        "allow it explicitly to write it")
                             .arg(file.raw(QStringLiteral("serial number")));
        } else if (entry->path == BoardMap::LineSetting || entry->path == BoardMap::Computed) {
            row.action = Keep;
            row.reason = keptReason(entry->path);
        } else {
            row.action = Write;
        }
        rows.append(row);
    }
    return rows;
}

QString BoardDiff::keptText(const Row &row)
{
    return QStringLiteral("kept (%1)").arg(row.reason);
}

QStringList BoardDiff::toWrite(const QList<Row> &rows)
{
    QStringList names;
    for (const Row &row : rows)
        if (row.action == Write)
            names.append(row.name);
    return names;
}

QString BoardDiff::displayText(const QString &name, quint32 raw)
{
    if (name.contains(QLatin1String("coefficient"))) {
        // The register pair holds the bits of a float, so they are copied, not converted: raw
        // 0x3F800000 shows as 1.
        float value = 0;
        std::memcpy(&value, &raw, sizeof value);
        return QLocale::c().toString(double(value), 'g', 7);
    }
    // These are 16-bit two's complement numbers: 32767 stays as it is, 32768 becomes -32768 and
    // 65535 becomes -1.
    if (name.startsWith(QLatin1String("sensitivity")) || name.contains(QLatin1String("offset")))
        return QString::number(raw > 32767 ? int(raw) - 65536 : int(raw));
    return QString::number(raw);
}
