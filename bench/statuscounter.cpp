/*
 * Sorts ended transactions by outcome; a success with a function other than 3 counts as failed.
 */
#include "statuscounter.h"

#include "device/modbusmaster.h"
#include "wiretap.h"

StatusCounter::StatusCounter(ModbusMaster &master)
{
    connect(
        &master, &Modbus::transactionEnded, this,
        [this](const Outcome &outcome, int function) { take(outcome, function); },
        Qt::DirectConnection);
}

void StatusCounter::take(const Outcome &outcome, int function)
{
    if (outcome.ok() && function == 3) {
        // Stored before the count rises, so whoever sees the new count finds a time at least this
        // recent.
        lastOk.store(WireTap::nowNs());
        ++ok;
    } else {
        ++failed;
    }
}
