#pragma once

#include "cli/linesink.h"

#include <QIODevice>

// What one port's runner writes, line by line into a shared LineSink with
// the port in front ("/dev/ttyUSB0: registered: serial ..."), so a script
// can tell the boards of a station apart by the line alone.
class PrefixedLines : public QIODevice
{
public:
    PrefixedLines(LineSink &sink, const QString &port);
    ~PrefixedLines() override;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override;

private:
    LineSink &sink;
    QString prefix;
    QByteArray pending;
};
