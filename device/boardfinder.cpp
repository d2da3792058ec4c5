#include "device/boardfinder.h"

#include "device/board.h"
#include "device/boardreader.h"
#include "device/modbusmaster.h"
#include "protocol/fsm.h"

namespace {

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
    Board board(master);
    // Every setting the search changes goes back when it ends.
    const Board::Session session(board);
    // The search sends at once, whatever pace the user's own polling is set
    // to, and on a short tick: a try at a fast baud rate lasts less than
    // one of the window's ticks. Its time-outs are taken at each try's
    // Connect, in the ticks of this period. No tab: the engine sends the
    // running-mode read alone, never a write.
    board.disconnect();
    Board::Pace pace = board.pace();
    pace.tick = SearchTick;
    pace.scanUs = 0;
    board.setPace(pace);
    const QList<ScanPlan::Step> &steps = plan.steps();
    for (int i = 0; i < steps.size(); ++i) {
        Found candidate;
        if (tryStep(board, steps.at(i), plan.stepUs(i), &candidate)) {
            found.append(candidate);
            if (report)
                report(candidate);
        }
        if (progress && !progress(i + 1, steps.size()))
            break;
    }
    return found;
}

bool BoardFinder::tryStep(Board &board, const ScanPlan::Step &step, qint64 tryUs, Found *found)
{
    board.disconnect();
    // The reply may take the try's time after the request left; the
    // engine's time-out, taken at the Connect, is counted in its ticks.
    board.setResponseTimeout(
        static_cast<unsigned long>(ScanPlan::engineTimeoutUs(tryUs, engineTickUs())));
    if (!waitForRunningMode(board, {step.slave, step.baudRate, step.parity}, tryUs))
        return false;
    found->step = step;
    readRegistration(board, tryUs, found);
    return true;
}

// The try ends with the engine's outcome of the running-mode read, the
// one request of the pass: its reply, its time-out, or the end of the pass
// after any other failure (an exception, a reply spoiled by a wrong line
// setting). The counts are read before the Connect, as a Connect leaves
// them as they were.
bool BoardFinder::waitForRunningMode(Board &board, const Board::Line &line, qint64 tryUs)
{
    const Board::PassCounts before = board.passCounts();
    board.connectWith(line);
    BoardReader::waitUntil(
        [&] {
            const Board::PassCounts now = board.passCounts();
            return board.answered(ModbusMaster::RunningModeRead) ||
                   now.timeouts != before.timeouts || now.passes != before.passes;
        },
        backstopMs(ScanPlan::tickedUs(tryUs, engineTickUs())), waitStepMs);
    // Asked again after the wait: the reply may have come, and its pass
    // ended, between the wait's two looks, and a board that answered must
    // not be passed over.
    return board.answered(ModbusMaster::RunningModeRead);
}

void BoardFinder::readRegistration(Board &board, qint64 tryUs, Found *found)
{
    // Up to three tries of the read, as the reader makes them.
    const int timeoutMs = backstopMs(3 * ScanPlan::tickedUs(tryUs, engineTickUs()));
    if (board.readOnce({ModbusMaster::RegistrationRead}, timeoutMs) != BoardReader::Answered)
        return;
    found->serialNumber = board.serialNumber();
    found->configurationCode = board.configurationCode();
}
