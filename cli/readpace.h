#pragma once

#include <QList>

// How often `read --every` can print a row on a given line: each row reads
// the measurement blocks anew, and a slot shorter than that read would end
// before its values arrive, every time. Worked out from what the line has to
// carry, so the refusal can name the shortest interval that works.
class ReadPace
{
public:
    struct Line
    {
        unsigned baudRate = 19200;
        bool parity = true;
        int timeoutMs = 300;
        // The engine's wait before each request.
        int scanWaitMs = 40;
        // The engine's tick: it sends, notices a reply and takes it only on
        // one.
        int tickUs = 30516;
    };

    // replyRegisters: the register count of each block a row reads.
    ReadPace(const QList<int> &replyRegisters, const Line &line)
        : replyRegisters(replyRegisters), line(line)
    {
    }

    // The shortest --every, in whole milliseconds. Each transaction takes
    // the engine's scan wait (at least a tick), its request and reply on the
    // wire with the silence that ends each frame (in whole ticks, as the
    // engine notices a reply on a tick), and a tick to take the reply. A row
    // holds its blocks' transactions, one running-mode poll that may be
    // under way when they are queued, and one response time-out, so that a
    // reply that does not come is retried within the slot it was asked for.
    int shortestIntervalMs() const;

private:
    // Microseconds one character takes: start, eight data bits, the parity
    // bit if there is one, and stop.
    double characterUs() const { return (line.parity ? 11 : 10) * 1e6 / line.baudRate; }
    int transactionTicks(int registers) const;

    QList<int> replyRegisters;
    Line line;
};
