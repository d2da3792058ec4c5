#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// The combinations a board search tries, and the time each try is given.
// A new board, or one reset, sits at the factory setting, so that one is
// tried first: the factory address at the factory line, then the other
// addresses at that line, then every address at each other line setting,
// line setting by line setting.
//
// The time of a try is the wire time of what the search sends and the
// longest reply it expects, at the try's baud rate, plus an allowance for
// the board to turn the request round. It is given in microseconds, not in
// ticks of the engine, so that it holds at any tick period; tickedUs() says
// what a try takes when the engine counts in ticks.
class ScanPlan
{
public:
    struct Step
    {
        int slave = 1;
        unsigned baudRate = 19200;
        QString parity; // "None", "Odd", "Even", as the Connection tab names them
    };

    // The rates and parities the board can be set to.
    static QList<unsigned> supportedBaudRates() { return {9600, 19200, 38400, 57600}; }
    static QStringList supportedParities()
    {
        return {QStringLiteral("None"), QStringLiteral("Odd"), QStringLiteral("Even")};
    }
    // The setting a board leaves the factory with, and returns to on a reset
    // to factory defaults.
    static Step factorySetting() { return {1, 19200, QStringLiteral("Even")}; }

    // A board answers within this, after the request has left the line,
    // unless told otherwise.
    static constexpr int defaultAllowanceMs = 20;
    // On the line, a character is 11 bits: start, 8 data, parity or a
    // second stop bit, stop.
    static constexpr int bitsPerCharacter = 11;
    // Both reads a try may send (running-mode flag, registration block) are
    // 8 bytes; the registration block's reply, 6 registers, is the longest
    // (5 + 12 bytes). The engine has one response time-out per connection,
    // so it must cover that reply too.
    static constexpr int requestBytes = 8;
    static constexpr int longestReplyBytes = 17;

    // Wire time of the request and the longest reply at this rate.
    static qint64 wireUs(unsigned baudRate);
    // Time a try at this rate is given: wire time plus the allowance.
    static qint64 tryUs(unsigned baudRate, int allowanceMs = defaultAllowanceMs);
    // The engine's response time-out for a try of tryUs, with an engine
    // that counts in ticks of tickUs. It takes a reply on the first tick
    // after the reply has come, and a reply first seen on the last tick of
    // the time-out is late: the time-out is a tick longer than the try, or
    // a board answering within the try is never found when the try is
    // shorter than a tick.
    static qint64 engineTimeoutUs(qint64 tryUs, qint64 tickUs) { return tryUs + tickUs; }
    // What a try of tryUs takes with that engine: the first tick after the
    // Connect sends, the time-out is counted in whole ticks (rounded up),
    // and the outcome is taken on the tick after it ends.
    static qint64 tickedUs(qint64 tryUs, qint64 tickUs);

    // Empty lists mean every supported rate or parity; rates and parities
    // the board does not support, and addresses outside 1..247, are left out.
    ScanPlan(int firstSlave, int lastSlave, const QList<unsigned> &baudRates = {},
             const QStringList &parities = {}, int allowanceMs = defaultAllowanceMs);

    const QList<Step> &steps() const { return planned; }
    // Time the try of step i is given.
    qint64 stepUs(int i) const { return tryUs(planned.at(i).baudRate, allowance); }
    // Time the tries from step `from` to the end take at an engine tick of
    // tickUs (1: no ticks to speak of).
    qint64 remainingUs(int from, qint64 tickUs) const;

private:
    QList<Step> planned;
    int allowance;
};
