#pragma once

#include "cli/clioptions.h"
#include "cli/linesink.h"

#include <QByteArray>
#include <QMutex>
#include <QTextStream>
#include <QVector>

class CliRunner;

// One command on every fixture of a station at once: a CliRunner per port,
// each made and run in a thread of its own, so that its master, tick thread,
// serial link and record connection all belong to that thread. Their lines
// come out with the port in front; the password is asked once, before any
// of them starts.
class PortFleet
{
public:
    PortFleet(const CliOptions &options, const QByteArray &passwordDigest, QTextStream &out,
              QTextStream &err);

    // The worst of the ports' exit codes.
    int run();
    // SIGINT or SIGTERM: ends the command on every port. Safe from the
    // thread that called run(), while it runs.
    void interrupt();

    // The highest code is the worst: CliOptions::ExitCode lists them from
    // the mildest up, and an interruption (130) is above all of them.
    static int worst(const QVector<int> &codes);

private:
    bool needsPassword() const;
    int runPort(int index);

    const CliOptions &options;
    QByteArray passwordDigest;
    QTextStream &err;
    LineSink outSink;
    LineSink errSink;
    QMutex lock; // guards runners and interrupted
    QVector<CliRunner *> runners;
    bool interrupted = false;
};
