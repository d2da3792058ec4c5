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
    };

    // replyRegisters: the register count of each block a row reads.
    ReadPace(const QList<int> &replyRegisters, const Line &line)
        : replyRegisters(replyRegisters), line(line)
    {
    }

    // The shortest --every, in whole milliseconds: the blocks' requests and
    // replies on the wire, each with the silence that ends a frame and the
    // engine's scan wait before it, one running-mode poll that may be under
    // way when the row's reads are queued, and one response time-out, so a
    // reply that does not come is known to be missing within the slot it
    // was asked for.
    int shortestIntervalMs() const;

private:
    // Microseconds one character takes: start, eight data bits, the parity
    // bit if there is one, and stop.
    double characterUs() const { return (line.parity ? 11 : 10) * 1e6 / line.baudRate; }
    double transactionUs(int registers) const;

    QList<int> replyRegisters;
    Line line;
};
