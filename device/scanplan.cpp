#include "device/scanplan.h"

#include <algorithm>

ScanPlan::ScanPlan(int firstSlave, int lastSlave, const QList<unsigned> &baudRates,
                   const QStringList &parities)
{
    const QList<unsigned> rates = baudRates.isEmpty() ? supportedBaudRates() : baudRates;
    const QStringList parityNames = parities.isEmpty() ? supportedParities() : parities;
    const int first = std::max(firstSlave, 1);
    const int last = std::min(lastSlave, 247);
    const QList<unsigned> allRates = supportedBaudRates();
    const QStringList allParities = supportedParities();
    for (unsigned rate : allRates) {
        if (!rates.contains(rate))
            continue;
        for (const QString &parity : allParities) {
            if (!parityNames.contains(parity))
                continue;
            for (int slave = first; slave <= last; ++slave)
                planned.append({slave, rate, parity});
        }
    }
}
