// qx57rv-pollcost: what the tool costs while it polls the virtual board, and
// while the board's line is hung up. See README.md.
#include "benchprogram.h"
#include "costprobe.h"
#include "displaysink.h"
#include "runloop.h"
#include "statuscounter.h"
#include "support/boardprocess.h"
#include "support/masterrig.h"
#include "wiretap.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <vector>

namespace {

constexpr double cpuTargetPercent = 0.5;
constexpr double resumeTargetSeconds = 1.0;
constexpr double tickRate = 1e6 / FSM::TickMicroseconds;
// Growth after the warm-up that is still flat: the allocator takes a page or
// two now and then whatever the run's length (a leak grows with the run).
constexpr long allocatorNoiseKiB = 64;

std::atomic<long> transmitFailures{0};

// The debug log is counted, not printed: a printed line per failed request
// would measure the terminal.
void countDebugLine(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (message.contains(QLatin1String("Failed to transmit data!")))
        ++transmitFailures;
}

struct Options
{
    double seconds = 60;
    double unplugSeconds = 0;
    int cycles = 1;
    QString board;
    const BenchProgram *program = nullptr;
};

Options parse(const QCoreApplication &app, BenchProgram &program)
{
    program.parse(app, {
                           {"unplug", "Instead: hang the line up for s seconds, then plug it back.",
                            "s", "0"},
                           {"cycles", "Number of hang-ups with --unplug (default 1).", "n", "1"},
                       });
    Options o;
    o.seconds = program.seconds();
    o.unplugSeconds = program.value("unplug").toDouble();
    o.cycles = std::max(1, program.value("cycles").toInt());
    o.board = program.board();
    o.program = &program;
    return o;
}

bool verdict(bool met)
{
    std::printf("  -> %s\n", met ? "target met" : "TARGET MISSED");
    return met;
}

bool reportCost(const CostProbe::Reading &a, const CostProbe::Reading &b)
{
    const double cpu = CostProbe::cpuPercent(a, b);
    const double serial = CostProbe::perSecond(a.serialSwitches, b.serialSwitches, a, b);
    const double tick = CostProbe::perSecond(a.tickSwitches, b.tickSwitches, a, b);
    std::printf("CPU time of the process: %.3f s in %.1f s = %.3f%% of one core "
                "(target < %.1f%%: ratio %.2f)\n",
                b.cpuSeconds - a.cpuSeconds, CostProbe::seconds(a, b), cpu, cpuTargetPercent,
                cpu / cpuTargetPercent);
    const bool met = verdict(cpu < cpuTargetPercent);
    std::printf("serial thread: %.1f wake-ups/s (tick rate %.1f/s: ratio %.2f)\n", serial, tickRate,
                serial / tickRate);
    std::printf("tick thread:   %.1f wake-ups/s (tick rate %.1f/s: ratio %.2f)\n", tick, tickRate,
                tick / tickRate);
    return met;
}

// The board on `link`, its standard error thrown away: a long run must
// never block it on a full pipe.
void prepareBoard(BoardProcess &board, const QString &link)
{
    board.setLinkPath(link);
    board.setStandardErrorFile(QProcess::nullDevice());
}

bool connectRig(MasterRig &rig, CostProbe &probe, const QString &link, const BenchProgram &program)
{
    rig.connectTo(link);
    spin(500); // the link thread names itself once it runs
    if (probe.findThreads())
        return true;
    program.fail(QStringLiteral("serial or tick thread not found"));
    return false;
}

int measurePolling(const Options &o, const QString &link)
{
    BoardProcess board(o.board);
    prepareBoard(board, link);
    MasterRig rig;
    DisplaySink sink(rig.master);
    StatusCounter counter(rig.master);
    CostProbe probe;
    if (!o.program->startBoard(board) || !connectRig(rig, probe, link, *o.program))
        return 1;
    const CostProbe::Reading start = probe.read();
    // Memory is judged from the end of the warm-up (a tenth of the run, at
    // least one pass over the poll list) on: the first replies, the first
    // queued deliveries and the allocator's first arenas come before it.
    const int steps = std::max(10, static_cast<int>(o.seconds));
    const int warmUpSteps = std::max(steps / 10, static_cast<int>(steps * 5 / o.seconds));
    long warm = 0;
    long lowest = LONG_MAX;
    long highest = 0;
    for (int i = 1; i <= steps; ++i) {
        spin(static_cast<int>(1000 * o.seconds / steps));
        const long rss = probe.read().residentKiB;
        if (i == warmUpSteps)
            warm = rss;
        if (i >= warmUpSteps) {
            lowest = std::min(lowest, rss);
            highest = std::max(highest, rss);
        }
    }
    const CostProbe::Reading end = probe.read();
    std::printf("polled %.1f s, Measurement tab, default settings: %ld reads OK, %ld failed, "
                "%ld deliveries to the main thread\n",
                CostProbe::seconds(start, end), counter.readsOk(), counter.failures(),
                sink.deliveries());
    bool met = reportCost(start, end);
    std::printf("resident memory: %ld KiB at the start, %ld KiB after the warm-up, %ld KiB at "
                "the end; %ld..%ld KiB after the warm-up (growth %+ld KiB, allowed %ld: "
                "ratio end/warm-up %.4f)\n",
                start.residentKiB, warm, end.residentKiB, lowest, highest, end.residentKiB - warm,
                allocatorNoiseKiB, double(end.residentKiB) / warm);
    met = verdict(end.residentKiB - warm <= allocatorNoiseKiB) && met;
    return o.program->verdict(met && counter.failures() == 0, 3);
}

// Seconds from the board being back until the first good read after it;
// negative when polling did not resume within 10 s.
double waitForResume(const StatusCounter &counter, qint64 backNs)
{
    for (int i = 0; i < 1000 && counter.lastReadOkNs() <= backNs; ++i)
        spin(10);
    const qint64 ok = counter.lastReadOkNs();
    return ok > backNs ? (ok - backNs) / 1e9 : -1.0;
}

bool unplugOnce(BoardProcess &board, const Options &o, const CostProbe &probe,
                const StatusCounter &counter, std::vector<double> *resumes)
{
    const long failuresBefore = transmitFailures.load();
    const CostProbe::Reading a = probe.read();
    board.stop();
    spin(static_cast<int>(1000 * o.unplugSeconds));
    const CostProbe::Reading b = probe.read();
    std::printf("line hung up for %.1f s (%ld frames failed to go out):\n",
                CostProbe::seconds(a, b), transmitFailures.load() - failuresBefore);
    bool met = reportCost(a, b);
    if (!o.program->startBoard(board))
        return false;
    const double resume = waitForResume(counter, WireTap::nowNs());
    resumes->push_back(resume < 0 ? 1e9 : resume);
    std::printf("polling resumed %.3f s after the board came back "
                "(target < %.1f s: ratio %.2f)\n",
                resume, resumeTargetSeconds, resume / resumeTargetSeconds);
    met = verdict(resume >= 0 && resume < resumeTargetSeconds) && met;
    return met;
}

int measureUnplug(const Options &o, const QString &link)
{
    BoardProcess board(o.board);
    prepareBoard(board, link);
    MasterRig rig;
    DisplaySink sink(rig.master);
    StatusCounter counter(rig.master);
    CostProbe probe;
    if (!o.program->startBoard(board) || !connectRig(rig, probe, link, *o.program))
        return 1;
    spin(3000);
    bool met = true;
    std::vector<double> resumes;
    for (int i = 0; i < o.cycles; ++i) {
        met = unplugOnce(board, o, probe, counter, &resumes) && met;
        spin(2000);
    }
    std::sort(resumes.begin(), resumes.end());
    const long late = std::count_if(resumes.begin(), resumes.end(),
                                    [](double s) { return s >= resumeTargetSeconds; });
    std::printf("%zu hang-ups: polling resumed after %.3f s at the median, %.3f s at the most; "
                "%ld of them took %.1f s or more\n",
                resumes.size(), resumes[resumes.size() / 2], resumes.back(), late,
                resumeTargetSeconds);
    return o.program->verdict(met, 3);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    BenchProgram program(QStringLiteral("qx57rv-pollcost"), QStringLiteral("pollcost"), 60);
    const Options options = parse(app, program);
    // Counted instead of silenced.
    qInstallMessageHandler(countDebugLine);
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("ttyQX57"));
    return options.unplugSeconds > 0 ? measureUnplug(options, link) : measurePolling(options, link);
}
