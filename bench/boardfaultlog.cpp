/*
 * Follows the log while the board is still writing it. takeNew() reads on from the last offset,
 * keeps an unfinished line for the next call and passes complete ones to parse(), dropping those
 * it does not recognise.
 */
#include "boardfaultlog.h"

#include <QFile>
#include <QRegularExpression>

BoardFaultLog::BoardFaultLog(const QString &path) : path(path) {}

QList<BoardFaultLog::Entry> BoardFaultLog::takeNew()
{
    QList<Entry> entries;
    QFile file(path);
    // On failure the offset and the partial line stay as they are, so a later call picks up from
    // the same place.
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
        return entries;
    partial += file.readAll();
    offset = file.pos();
    int end;
    // After "ab\ncd" the line "ab" is parsed and "cd" waits for its end.
    while ((end = partial.indexOf('\n')) >= 0) {
        Entry e;
        if (parse(QString::fromUtf8(partial.left(end)), &e))
            entries.append(e);
        partial.remove(0, end + 1);
    }
    return entries;
}

// "qx57rv-board: #7 slave 1 fc 3 addr 0 count 2: ok; faults: bad CRC, split, gaps 20 ms;
//  sent 01030400e4013f35b0"
bool BoardFaultLog::parse(const QString &line, Entry *e)
{
    static const QRegularExpression request(
        QStringLiteral("^qx57rv-board: #(\\d+) slave \\d+ fc (\\d+)(?: addr (\\d+) count (\\d+))?"
                       "(?: values?(?: \\d+)+)?: (?:ok|exception (\\d+))(?:; faults: ([^;]*))?; "
                       "sent (nothing|[0-9a-f]+)$"));
    const QRegularExpressionMatch m = request.match(line);
    if (!m.hasMatch())
        return false;
    // The example above gives sequence 7, function 3, address 0, count 2, badCrc and split set,
    // and nine bytes sent.
    e->sequence = m.captured(1).toInt();
    e->function = m.captured(2).toInt();
    e->address = m.captured(3).isEmpty() ? -1 : m.captured(3).toInt();
    e->count = m.captured(4).isEmpty() ? -1 : m.captured(4).toInt();
    // An "ok" line leaves this group empty, and toInt() makes that 0.
    e->exceptionCode = m.captured(5).toInt();
    e->sent = m.captured(7) == QLatin1String("nothing")
                  ? QByteArray()
                  : QByteArray::fromHex(m.captured(7).toLatin1());
    const QString faults = m.captured(6);
    e->drop = faults.contains(QLatin1String("drop"));
    e->garbage = faults.contains(QLatin1String("garbage"));
    e->wrongSlave = faults.contains(QLatin1String("wrong slave"));
    e->badCrc = faults.contains(QLatin1String("bad CRC"));
    e->split = faults.contains(QLatin1String("split"));
    static const QRegularExpression late(QStringLiteral("late (\\d+) ms"));
    const QRegularExpressionMatch l = late.match(faults);
    e->lateMs = l.hasMatch() ? l.captured(1).toInt() : 0;
    return true;
}
