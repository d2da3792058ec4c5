#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The virtual board's --verbose request log, one entry per request served,
// read from its file as it grows. Each entry carries the request's number
// and the bytes the board put on the line for it, so that every byte the
// board sent can be traced to the request it answered.
class BoardFaultLog
{
public:
    struct Entry
    {
        int sequence = 0; // the board's number of the request, from 1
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
        QByteArray sent; // as it went out, noise included; empty when nothing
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
