#pragma once

#include <QList>
#include <QString>

// One value of a board file: its name, its first holding register, and the
// raw content of its one or two registers (a float's bit pattern, a 32-bit
// number, or a 16-bit register as read).
struct BoardValue
{
    QString name;
    int address = 0;
    quint32 raw = 0;
};

using BoardValues = QList<BoardValue>;
