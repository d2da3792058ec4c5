#include "device/boardfinder.h"

#include "device/boardreader.h"
#include "device/modbusmaster.h"

#include <QMutexLocker>

QList<BoardFinder::Found> BoardFinder::run(const ScanPlan &plan, const Progress &progress)
{
    QList<Found> found;
    const int tab = master.currentTab;
    // No tab: the engine sends the running-mode read alone, never a write.
    master.tabChanged(-1);
    // The search sends at once and gives up after the time per address,
    // whatever pace the user's own polling is set to.
    const unsigned long scanRate = master.scanRateUs;
    const unsigned long responseTimeout = master.responseTimeoutUs;
    master.scanRateUs = 0;
    master.responseTimeoutUs = static_cast<unsigned long>(perAddressMs) * 1000;
    const QList<ScanPlan::Step> &steps = plan.steps();
    for (int i = 0; i < steps.size(); ++i) {
        Found board;
        if (tryStep(steps.at(i), &board))
            found.append(board);
        if (progress && !progress(i + 1, steps.size()))
            break;
    }
    master.closeConnection();
    master.tabChanged(tab);
    master.scanRateUs = scanRate;
    master.responseTimeoutUs = responseTimeout;
    return found;
}

bool BoardFinder::tryStep(const ScanPlan::Step &step, Found *found)
{
    master.closeConnection();
    master.setSlaveID(QString::number(step.slave));
    master.setBaudRate(QString::number(step.baudRate));
    master.setParity(step.parity);
    master.openConnection();
    const bool answered = BoardReader::waitUntil(
        [this] {
            QMutexLocker locker(&master.requestLock);
            return master.pollList.at(ModbusMaster::RunningModeRead)->answered;
        },
        perAddressMs);
    if (!answered)
        return false;
    found->step = step;
    if (BoardReader(master).readBlocks({ModbusMaster::RegistrationRead}, 4 * perAddressMs)) {
        QMutexLocker locker(&master.requestLock);
        const QList<quint32> &registration =
            master.pollList.at(ModbusMaster::RegistrationRead)->uintValues;
        found->serialNumber = registration.value(0);
        found->configurationCode = registration.value(2);
    }
    return true;
}
