#include "device/boardfinder.h"

#include "device/boardreader.h"
#include "device/modbusmaster.h"
#include "protocol/fsm.h"

#include <QMutexLocker>

namespace {

// Every setting of the master a search changes. They are all given back:
// the next Connect must reach the board the Connection tab names, not the
// last address tried; on a shared bus that is another board.
struct MasterSettings
{
    std::chrono::microseconds tick;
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
    return {master.tickPeriod(), master.currentTab, master.scanRateUs, master.responseTimeoutUs,
            master.slaveId,      master.baudRate,   master.parity,     master.portNumber,
            master.dataBits,     master.stopBits};
}

void giveBack(ModbusMaster &master, const MasterSettings &settings)
{
    master.setTickPeriod(settings.tick);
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

// The engine ends every try itself, its time-out counted from the moment
// the request left the line, however late a loaded machine lets that be.
// This wait only ends a try whose request never left (a port that did not
// open); it is far longer than the engine's own.
int backstopMs(qint64 tickedUs)
{
    return static_cast<int>(2 * tickedUs / 1000) + 500;
}

// The search waits in small steps: at a millisecond tick a try is a few
// tens of them.
constexpr int waitStepMs = 1;

} // namespace

qint64 BoardFinder::timeLeftUs(const ScanPlan &plan, int from)
{
    return plan.remainingUs(from, engineTickUs());
}

QList<BoardFinder::Found> BoardFinder::run(const ScanPlan &plan, const Progress &progress,
                                           const Report &report)
{
    QList<Found> found;
    const MasterSettings before = settingsOf(master);
    // No tab: the engine sends the running-mode read alone, never a write.
    master.tabChanged(-1);
    // The search sends at once, whatever pace the user's own polling is set
    // to, and on a short tick: a try at a fast baud rate lasts less than
    // one of the window's ticks. Its time-outs are taken at each try's
    // Connect, in the ticks of this period.
    master.closeConnection();
    master.setTickPeriod(SearchTick);
    master.scanRateUs = 0;
    const QList<ScanPlan::Step> &steps = plan.steps();
    for (int i = 0; i < steps.size(); ++i) {
        Found board;
        if (tryStep(steps.at(i), plan.stepUs(i), &board)) {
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

bool BoardFinder::tryStep(const ScanPlan::Step &step, qint64 tryUs, Found *found)
{
    master.closeConnection();
    master.setSlaveID(QString::number(step.slave));
    master.setBaudRate(QString::number(step.baudRate));
    master.setParity(step.parity);
    // The reply may take the try's time after the request left; the
    // engine's time-out, taken at the Connect, is counted in its ticks.
    master.responseTimeoutUs =
        static_cast<unsigned long>(ScanPlan::engineTimeoutUs(tryUs, engineTickUs()));
    if (!waitForRunningMode(tryUs))
        return false;
    found->step = step;
    readRegistration(tryUs, found);
    return true;
}

// The try ends with the engine's outcome of the running-mode read, the
// one request of the pass: its reply, its time-out, or the end of the pass
// after any other failure (an exception, a reply spoiled by a wrong line
// setting). The counts are read before the Connect, as a Connect leaves
// them as they were.
bool BoardFinder::waitForRunningMode(qint64 tryUs)
{
    int timeoutsBefore = 0;
    unsigned passBefore = 0;
    {
        QMutexLocker locker(&master.requestLock);
        timeoutsBefore = master.passTimeouts;
        passBefore = master.passNumber;
    }
    master.openConnection();
    bool answered = false;
    BoardReader::waitUntil(
        [&] {
            QMutexLocker locker(&master.requestLock);
            answered = master.pollList.at(ModbusMaster::RunningModeRead)->answered;
            return answered || master.passTimeouts != timeoutsBefore ||
                   master.passNumber != passBefore;
        },
        backstopMs(ScanPlan::tickedUs(tryUs, engineTickUs())), waitStepMs);
    return answered;
}

void BoardFinder::readRegistration(qint64 tryUs, Found *found)
{
    // Up to three tries of the read, as the reader makes them.
    const int timeoutMs = backstopMs(3 * ScanPlan::tickedUs(tryUs, engineTickUs()));
    if (!BoardReader(master).readBlocks({ModbusMaster::RegistrationRead}, timeoutMs))
        return;
    QMutexLocker locker(&master.requestLock);
    const QList<quint32> &registration =
        master.pollList.at(ModbusMaster::RegistrationRead)->uintValues;
    found->serialNumber = registration.value(0);
    found->configurationCode = registration.value(2);
}
