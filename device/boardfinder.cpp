#include "device/boardfinder.h"

#include "device/boardreader.h"
#include "device/modbusmaster.h"

#include <QMutexLocker>

namespace {

// Every setting of the master a search changes. They are all given back:
// the next Connect must reach the board the Connection tab names, not the
// last address tried; on a shared bus that is another board.
struct MasterSettings
{
    int tab;
    unsigned long scanRateUs;
    unsigned long responseTimeoutUs;
    int slaveId;
    int baudRate;
    int parity;
    int portNumber;
    int dataBits;
    int stopBits;
};

MasterSettings settingsOf(const ModbusMaster &master)
{
    return {master.currentTab, master.scanRateUs, master.responseTimeoutUs,
            master.slaveId,    master.baudRate,   master.parity,
            master.portNumber, master.dataBits,   master.stopBits};
}

void giveBack(ModbusMaster &master, const MasterSettings &settings)
{
    master.tabChanged(settings.tab);
    master.scanRateUs = settings.scanRateUs;
    master.responseTimeoutUs = settings.responseTimeoutUs;
    master.slaveId = settings.slaveId;
    master.baudRate = settings.baudRate;
    master.parity = settings.parity;
    master.portNumber = settings.portNumber;
    master.dataBits = settings.dataBits;
    master.stopBits = settings.stopBits;
}

} // namespace

QList<BoardFinder::Found> BoardFinder::run(const ScanPlan &plan, const Progress &progress,
                                           const Report &report)
{
    QList<Found> found;
    const MasterSettings before = settingsOf(master);
    // No tab: the engine sends the running-mode read alone, never a write.
    master.tabChanged(-1);
    // The search sends at once and gives up after the time per address,
    // whatever pace the user's own polling is set to.
    master.scanRateUs = 0;
    master.responseTimeoutUs = static_cast<unsigned long>(perAddressMs) * 1000;
    const QList<ScanPlan::Step> &steps = plan.steps();
    for (int i = 0; i < steps.size(); ++i) {
        Found board;
        if (tryStep(steps.at(i), &board)) {
            found.append(board);
            if (report)
                report(board);
        }
        if (progress && !progress(i + 1, steps.size()))
            break;
    }
    master.closeConnection();
    giveBack(master, before);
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
