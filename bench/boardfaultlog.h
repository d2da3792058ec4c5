#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The virtual board's --verbose request log, one entry per request served,
// read from its file as it grows.
class BoardFaultLog
{
public:
    struct Entry
    {
        int function = 0;
        int address = -1;
        int count = -1;
        int exceptionCode = 0; // the exception answered, by a fault or by the board
        bool drop = false;
        bool garbage = false;
        bool wrongSlave = false;
        bool badCrc = false;
        int lateMs = 0;
        bool split = false;
    };

    explicit BoardFaultLog(const QString &path);

    // Entries of the lines completed since the last call.
    QList<Entry> takeNew();
    // Parses one line; false for lines that are not a served request.
    static bool parse(const QString &line, Entry *entry);

private:
    QString path;
    qint64 offset = 0;
    QByteArray partial;
};
