/*
 * Works out the whole search once, in the constructor, and afterwards only answers questions of
 * time about it. The line settings are collected first and then crossed with the addresses. Times
 * build up from the wire time, through the allowance, to whole engine ticks.
 */
#include "device/scanplan.h"

#include <algorithm>

namespace {

bool sameLine(const ScanPlan::Step &a, unsigned baudRate, const QString &parity)
{
    return a.baudRate == baudRate && a.parity == parity;
}

// The addresses first..last, the factory address first when it is one of them.
QList<int> addressOrder(int first, int last, int factoryAddress)
{
    QList<int> order;
    if (factoryAddress >= first && factoryAddress <= last)
        order.append(factoryAddress);
    for (int slave = first; slave <= last; ++slave)
        if (slave != factoryAddress)
            order.append(slave);
    return order;
}

} // namespace

qint64 ScanPlan::wireUs(unsigned baudRate)
{
    // A try is (8 + 17) * 11 = 275 bits, which at 19200 baud is 14322.9 us, returned as 14323. The
    // rate is a divisor, so it must not be 0.
    const qint64 bits = qint64(requestBytes + longestReplyBytes) * bitsPerCharacter;
    // Rounded up: never shorter than the line takes.
    return (bits * 1000000 + baudRate - 1) / baudRate;
}

qint64 ScanPlan::tryUs(unsigned baudRate, int allowanceMs)
{
    return wireUs(baudRate) + qint64(allowanceMs) * 1000;
}

qint64 ScanPlan::tickedUs(qint64 tryUs, qint64 tickUs)
{
    // A try of 34323 us at a tick of 10000 has a time-out of 44323 us, counted as 5 ticks; the two
    // more make 70000 us.
    const qint64 timeoutTicks = (engineTimeoutUs(tryUs, tickUs) + tickUs - 1) / tickUs;
    return (timeoutTicks + 2) * tickUs;
}

ScanPlan::ScanPlan(int firstSlave, int lastSlave, const QList<unsigned> &baudRates,
                   const QStringList &parities, int allowanceMs)
    : allowance(allowanceMs)
{
    const QList<unsigned> rates = baudRates.isEmpty() ? supportedBaudRates() : baudRates;
    const QStringList parityNames = parities.isEmpty() ? supportedParities() : parities;
    const Step factory = factorySetting();
    // A range left empty by the clamping gives no addresses, and so no steps.
    const QList<int> addresses =
        addressOrder(std::max(firstSlave, 1), std::min(lastSlave, 247), factory.slave);
    QList<Step> lines;
    if (rates.contains(factory.baudRate) && parityNames.contains(factory.parity))
        lines.append({0, factory.baudRate, factory.parity});
    const QList<unsigned> allRates = supportedBaudRates();
    const QStringList allParities = supportedParities();
    // Walking the supported lists rather than the caller's drops unknown rates and keeps a rate
    // given twice from being tried twice.
    for (unsigned rate : allRates) {
        if (!rates.contains(rate))
            continue;
        for (const QString &parity : allParities)
            if (parityNames.contains(parity) && !sameLine(factory, rate, parity))
                lines.append({0, rate, parity});
    }
    for (const Step &line : qAsConst(lines))
        for (int slave : addresses)
            planned.append({slave, line.baudRate, line.parity});
}

qint64 ScanPlan::remainingUs(int from, qint64 tickUs) const
{
    qint64 total = 0;
    for (int i = std::max(from, 0); i < planned.size(); ++i)
        total += tickedUs(stepUs(i), tickUs);
    return total;
}
