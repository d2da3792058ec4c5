#pragma once

#include <QMutex>
#include <QTextStream>

// One stream shared by the runners of several ports, each in its own thread:
// whole lines go in under a lock, so two boards' lines never interleave
// within a line.
class LineSink
{
public:
    explicit LineSink(QTextStream &stream) : stream(stream) {}

    void write(const QString &line)
    {
        QMutexLocker locker(&lock);
        stream << line << '\n';
        stream.flush();
    }

private:
    QMutex lock;
    QTextStream &stream;
};
