#pragma once

#include "device/boardmap.h"
#include "device/boardvalue.h"

#include <QList>
#include <QString>

class ModbusRequest;

// The board's readable configuration as a board file holds it: which values
// there are, where each is read, how wide it is, which numbers it may hold,
// and how a restore may write it.
class BoardCatalogue
{
public:
    struct Entry
    {
        QString name;
        int address;
        int registers; // 1 or 2
        int readIndex; // poll index of the read that fetches it
        int offset;    // position in that read's value list
        quint32 lowest;
        quint32 highest;
        BoardMap::FilePath path; // how a restore writes it, if at all
    };

    static const QList<Entry> &entries();
    // The entry of this name, or nullptr.
    static const Entry *find(const QString &name);
    // The poll indexes of the reads that fetch every value.
    static QList<int> readIndexes();
    // The values as the reads of this poll list last stored them; empty if
    // one of the reads has not been answered.
    static BoardValues fromPollList(const QList<ModbusRequest *> &pollList);
    // The values of the reads of this poll list that have been answered.
    static BoardValues answeredIn(const QList<ModbusRequest *> &pollList);
    // Why this value does not fit its entry, or an empty text.
    static QString checkValue(const BoardValue &value);
    // A raw value as the pages show it: parity by name, the mode as DC or
    // AC, sensitivities and offsets signed, coefficients as numbers with a
    // decimal point, everything else as the number it is.
    static QString shownText(const QString &name, quint32 raw);
};
