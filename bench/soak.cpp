// qx57rv-soak: the tool polls the virtual board with its fault switches on
// for a set time, through a wire tap; every transaction is checked against
// the faults the board applied and the bytes it sent. See README.md.
#include "benchprogram.h"
#include "boardfaultlog.h"
#include "device/boardmap.h"
#include "memorytrend.h"
#include "processstats.h"
#include "runloop.h"
#include "soakchecker.h"
#include "support/boardprocess.h"
#include "support/masterrig.h"
#include "transactionrecorder.h"
#include "wirelog.h"
#include "wiretap.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <cstdio>

namespace {

constexpr int checkEveryMs = 2000;
// Growth of resident memory after the warm-up that still counts as flat:
// allocator bookkeeping moves by a few pages.
constexpr long flatToleranceKiB = 256;
// Every fault switch of the board. The late replies come after their own
// request has timed out, some of them so late that without the guard time
// after a time-out they would meet the next request: from the response
// time-out + 10 ms to twice the time-out.
QString defaultFaults(int responseTimeoutMs)
{
    return QStringLiteral("--drop 0.04 --bad-crc 0.04 --wrong-slave 0.04 --exception 0.04:2 "
                          "--late 0.06:%1-%2 --split 0.06 --garbage 0.04")
        .arg(responseTimeoutMs + 10)
        .arg(2 * responseTimeoutMs);
}

struct Records
{
    WireTap &tap;
    WireLog wire;
    TransactionRecorder &recorder;
    BoardFaultLog boardLog;
    SoakChecker &checker;

    void collect()
    {
        wire.add(tap.takeChunks());
        checker.add(wire.takeClosed());
        checker.add(recorder.takeTransactions());
        checker.add(boardLog.takeNew());
        checker.checkArrived();
    }
};

// The reads of the board's schedule, by tab, from the register map the
// master's poll list is made from.
SoakChecker makeChecker(ModbusMaster &m)
{
    QMap<SoakChecker::ReadKey, int> reads;
    QMap<int, int> counts;
    const QList<BoardMap::Transaction> &schedule = BoardMap::schedule();
    for (int i = 0; i < schedule.size(); ++i) {
        if (schedule.at(i).kind != BoardMap::Read)
            continue;
        const BoardMap::BlockInfo &block = BoardMap::block(schedule.at(i).block);
        counts.insert(i, block.registers);
        for (int tab = 0; tab < ModbusMaster::EveryTab; ++tab) {
            const int own = schedule.at(i).tab;
            if (own == tab || own == ModbusMaster::EveryTab)
                reads.insert({tab, {block.address, block.registers}}, i);
        }
    }
    return SoakChecker(reads, counts, static_cast<int>(m.responseTimeout() / 1000));
}

// Tabs 0 to 3 in turn, each for `every` transactions; switched in the tick
// thread between two transactions, so each one's tab is known.
void switchTabs(TransactionRecorder &recorder, ModbusMaster &m, int every)
{
    auto done = std::make_shared<std::atomic<int>>(0);
    recorder.setObserver([done, &m, every](const TransactionRecorder::Transaction &) {
        if (++*done % every == 0)
            m.tabChanged((m.shownTab() + 1) % ModbusMaster::ConnectionTab);
    });
}

bool report(const SoakChecker &c, const MemoryTrend &memory, double seconds)
{
    std::printf("soak of %.0f s: %d transactions checked\noutcomes:", seconds, c.checked());
    const auto outcomes = c.outcomeCounts();
    for (auto it = outcomes.begin(); it != outcomes.end(); ++it)
        std::printf(" %s %d;", qPrintable(it.key()), it.value());
    std::printf("\nfaults applied by the board:");
    bool everyFault = true;
    const auto faults = c.faultCounts();
    for (auto it = faults.begin(); it != faults.end(); ++it) {
        std::printf(" %s %d;", qPrintable(it.key()), it.value());
        everyFault = everyFault && it.value() > 0;
    }
    const long warmKiB = memory.first();
    const long endKiB = memory.last();
    std::printf("\nresident memory after warm-up %ld KiB, at the end %ld KiB (growth %+ld KiB, "
                "allowed %ld: ratio %.3f); %ld..%ld KiB between, slope %+.0f KiB/h\n",
                warmKiB, endKiB, endKiB - warmKiB, flatToleranceKiB, double(endKiB) / warmKiB,
                memory.lowest(), memory.highest(), memory.slopePerHour());
    std::printf("mismatches: %d\n", c.failureCount());
    for (const QString &f : c.firstFailures())
        std::printf("  %s\n", qPrintable(f));
    if (!everyFault)
        std::printf("not every kind of fault struck: run longer\n");
    return c.failureCount() == 0 && c.checked() > 0 && everyFault &&
           endKiB - warmKiB <= flatToleranceKiB;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    MasterRig rig;
    const int timeoutMs = static_cast<int>(rig.master.responseTimeout() / 1000);
    BenchProgram program(QStringLiteral("qx57rv-soak"), QStringLiteral("soak"), 150);
    program.parse(
        app, {
                 {"seed", "Seed of the board's fault dice (default 1).", "n", "1"},
                 {"faults", "The board's fault switches.", "args", defaultFaults(timeoutMs)},
                 {"tab-every", "Transactions per tab before the next tab (default 30).", "n", "30"},
             });
    const double seconds = program.seconds();

    QTemporaryDir dir;
    BoardProcess board(program.board());
    board.setLinkPath(dir.filePath("board"));
    board.setStandardErrorFile(dir.filePath("board.log"));
    WireTap tap;
    QString error;
    const QStringList boardArgs = program.value("faults").split(' ', Qt::SkipEmptyParts) +
                                  QStringList{"--verbose", "--seed", program.value("seed")};
    if (!program.startBoard(board, boardArgs))
        return 1;
    if (!tap.start(dir.filePath("board"), dir.filePath("tool"), &error))
        return program.fail(error);
    TransactionRecorder recorder(rig.master);
    switchTabs(recorder, rig.master, std::max(1, program.value("tab-every").toInt()));
    rig.connectTo(dir.filePath("tool"));
    SoakChecker checker = makeChecker(rig.master);
    Records records{tap, {}, recorder, BoardFaultLog(dir.filePath("board.log")), checker};

    const int rounds = std::max(2, static_cast<int>(1000 * seconds / checkEveryMs));
    // Memory is judged from the end of the warm-up (a fifth of the run) on:
    // the first replies and the allocator's first arenas come before it.
    MemoryTrend memory;
    for (int i = 0; i < rounds; ++i) {
        spin(checkEveryMs);
        records.collect();
        if (i >= rounds / 5)
            memory.add(i * checkEveryMs / 1000.0, ProcessStats::residentKiB());
    }
    rig.disconnect();
    spin(200);
    records.collect();
    tap.stop();
    if (board.stop() != 0)
        std::printf("the board did not end cleanly\n");
    return program.verdict(report(checker, memory, seconds), 1);
}
