/*
 * Attaches one signal spy to each signal listed for a tab, then waits until none of the spies is
 * empty. Spies record from construction, so signals that arrive before wait() count too, and
 * clear() empties the records but keeps the connections.
 */
#include "support/tabfilled.h"

#include "support/waits.h"

#include <QtTest>

#include <algorithm>

namespace {

// The signals whose slots fill each page's fields and labels.
QList<const char *> fillingSignals(int tab)
{
    switch (tab) {
    case ModbusMaster::MeasurementTab:
        return {SIGNAL(I_Values(QStringList)), SIGNAL(Freq_Values(QStringList))};
    case ModbusMaster::SettingsTab:
        return {SIGNAL(R_Values(QStringList)), SIGNAL(AvgTime_Value(QString))};
    case ModbusMaster::CalibrationTab:
        return {SIGNAL(O_Values(QStringList)), SIGNAL(K_Values(QStringList)),
                SIGNAL(Vc_Values(QStringList))};
    case ModbusMaster::RegisterTab:
        return {SIGNAL(Reg_Values(QStringList))};
    case ModbusMaster::ConnectionTab:
        return {SIGNAL(Comm_Values(QStringList))};
    default:
        return {};
    }
}

} // namespace

TabFilled::TabFilled(ModbusMaster &master, int tab)
{
    const QList<const char *> names = fillingSignals(tab);
    // QSignalSpy cannot be copied or moved, so the vector holds pointers.
    for (const char *signal : names)
        spies.push_back(std::make_unique<QSignalSpy>(&master, signal));
}

bool TabFilled::wait()
{
    // all_of() is true for an empty range, so without this test a tab with no signals would pass
    // at once.
    if (spies.empty())
        return false;
    // qWaitFor() processes events between checks, which lets queued signals reach this thread.
    return QTest::qWaitFor(
        [this] {
            return std::all_of(spies.cbegin(), spies.cend(),
                               [](const std::unique_ptr<QSignalSpy> &s) { return !s->isEmpty(); });
        },
        Waits::EventMs);
}

void TabFilled::clear()
{
    for (const std::unique_ptr<QSignalSpy> &s : spies)
        s->clear();
}
