// qx57rv-timing: the gap between consecutive requests on the wire, in ticks,
// against the engine's rule. See README.md.
#include "benchprogram.h"
#include "device/boardmap.h"
#include "runloop.h"
#include "support/boardprocess.h"
#include "support/masterrig.h"
#include "tickmeter.h"
#include "transactionrecorder.h"
#include "wirelog.h"
#include "wiretap.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr double nominalTickNs = FSM::TickMicroseconds * 1000.0;

// Gaps of one kind (after a good reply or a reply the engine checked and
// refused, after a time-out, after stray bytes) in idle ticks of the nominal
// period, each against the rule for that gap.
struct GapStats
{
    int count = 0;
    double sum = 0;
    double ruleSum = 0;
    double worst = 0; // largest distance from the rule, in ticks
    int withinHalfTick = 0;
    int wholeTickEarly = 0;
    int wholeTickLate = 0;
    std::vector<double> offsets; // gap minus rule, in ticks

    void add(double idleTicks, int rule)
    {
        const double off = std::fabs(idleTicks - rule);
        ++count;
        sum += idleTicks;
        ruleSum += rule;
        worst = std::max(worst, off);
        withinHalfTick += off < 0.5 ? 1 : 0;
        wholeTickEarly += idleTicks - rule <= -1.0 ? 1 : 0;
        wholeTickLate += idleTicks - rule >= 1.0 ? 1 : 0;
        offsets.push_back(idleTicks - rule);
    }
    double mean() const { return count > 0 ? sum / count : 0.0; }
    double medianOffset() const
    {
        std::vector<double> sorted = offsets;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? 0.0 : sorted[sorted.size() / 2];
    }
    // A tick thread held up by the machine's load can only make a gap look
    // longer, one gap at a time. A gap a whole tick early, or a whole kind
    // of gap off by a tick, is the engine's doing.
    bool followsRule() const { return wholeTickEarly == 0 && std::fabs(medianOffset()) < 1.0; }
    void print(const char *what, const char *rule) const
    {
        if (count == 0) {
            std::printf("%s: none seen\n", what);
            return;
        }
        const double meanRule = ruleSum / count;
        std::printf("%s: %d gaps, mean %.3f idle ticks (rule: %s, mean %.3f: ratio %.4f), "
                    "worst %.3f ticks off, %.1f%% within half a tick, median %+.3f ticks off; "
                    "a whole tick early %d, late %d\n",
                    what, count, mean(), rule, meanRule, mean() / meanRule, worst,
                    100.0 * withinHalfTick / count, medianOffset(), wholeTickEarly, wholeTickLate);
        std::printf("    = %.1f ms (rule: %.1f ms)\n", mean() * nominalTickNs / 1e6,
                    meanRule * nominalTickNs / 1e6);
    }
};

struct Run
{
    QVector<WireLog::Exchange> exchanges;
    QVector<TransactionRecorder::Transaction> transactions;
    QVector<int> pollIndexes; // poll index of each exchange's request, -1 unknown
    int scanTicks = 0;
    int timeoutTicks = 0;
    double realTickNs = 0; // measured beside the tool's tick thread
};

int pollIndexOf(ModbusMaster &m, const QByteArray &request)
{
    if (request.size() < 6)
        return -1;
    const int address =
        static_cast<quint8>(request.at(2)) << 8 | static_cast<quint8>(request.at(3));
    const int count = static_cast<quint8>(request.at(4)) << 8 | static_cast<quint8>(request.at(5));
    const QList<BoardMap::Transaction> &schedule = BoardMap::schedule();
    for (int i = 0; i < schedule.size(); ++i) {
        const BoardMap::Transaction &t = schedule.at(i);
        const BoardMap::BlockInfo &block = BoardMap::block(t.block);
        const bool tab = t.tab == m.shownTab() || t.tab == ModbusMaster::EveryTab;
        if (tab && t.kind == BoardMap::Read && block.address == address && block.registers == count)
            return i;
    }
    return -1;
}

// How a transaction ended, in ticks from its request's tick.
struct Ending
{
    int tick = 0;          // the tick that accepted the reply or reported the error
    bool good = false;     // a reply accepted
    bool timedOut = false; // reported as a time-out: the guard time follows
};

// Ticks from the request's tick to the tick in which the engine finished the
// transaction: accepted the reply, or reported the error. A time-out is
// also what the engine reports for a complete reply from the wrong slave or
// with the wrong function, echo or byte count.
Ending endingOf(const Run &run, int i, double tick)
{
    const WireLog::Exchange &e = run.exchanges[i];
    const Outcome &outcome = run.transactions[i].outcome;
    Ending end;
    end.good = outcome.ok();
    // The engine times out alike when no reply came and when the one that
    // came was not this request's.
    end.timedOut = outcome.kind == Outcome::Timeout || outcome.kind == Outcome::Mismatch;
    const int waited =
        e.replyLastNs > 0 ? static_cast<int>(std::ceil((e.replyLastNs - e.requestNs) / tick)) : 0;
    const bool complete = e.reply.size() == WireLog::expectedReplyLength(e.request, e.reply);
    if (end.good)
        end.tick = waited + 1;
    else if (complete && waited < run.timeoutTicks)
        end.tick = waited + 2; // validated in the next tick, reported in the one after
    else
        end.tick = run.timeoutTicks + 1;
    return end;
}

// Idle ticks, counted from the first one after the entries skipped for
// another tab, until the next request goes out. The scan wait runs scanTicks
// + 1 of them. After a time-out the line must also stay quiet for a guard
// time: the request goes out on idle tick timeoutTicks + 1 at the earliest.
// Bytes arriving while idle (a reply that came too late, noise) restart the
// guard time in the tick that finds them: the request then goes out
// timeoutTicks ticks after that one. `strayTick` is that tick counted like
// the idle ticks (found while skipping counts as the first), 0 for none.
int idleRule(const Run &run, bool timedOut, int strayTick)
{
    int rule = run.scanTicks + 1;
    const int guard = std::max(run.timeoutTicks, 1);
    if (timedOut)
        rule = std::max(rule, guard + 1);
    if (strayTick > 0)
        rule = std::max(rule, std::max(strayTick, 1) + guard);
    return rule;
}

// The idle tick that found bytes the board sent after the transaction had
// ended, the last of them; 0 when none came. Counted in real ticks from the
// request's tick. Bytes that came within a tenth of a tick of a tick may
// have been found by that tick or by the next: `later` is set then.
int strayTickOf(const Run &run, int i, const Ending &end, int skipped, bool *later)
{
    const WireLog::Exchange &e = run.exchanges[i];
    *later = false;
    if (e.replyLastNs == 0)
        return 0;
    const double at = (e.replyLastNs - e.requestNs) / run.realTickNs;
    const int seen = static_cast<int>(std::ceil(at));
    if (seen <= end.tick)
        return 0;
    *later = seen - at < 0.1 || at - std::floor(at) < 0.1;
    return std::max(seen - end.tick - skipped, 1);
}

bool analyse(const Run &run)
{
    const int n = std::min(run.exchanges.size(), run.transactions.size());
    std::printf("%d requests on the wire; gaps in nominal ticks of %.3f ms. A real tick lasted "
                "%.3f ms (ratio %.4f)\n",
                n, nominalTickNs / 1e6, run.realTickNs / 1e6, run.realTickNs / nominalTickNs);
    GapStats afterReply;
    GapStats afterTimeout;
    GapStats afterStray;
    for (int i = 0; i + 1 < n; ++i) {
        if (run.pollIndexes[i] < 0 || run.pollIndexes[i + 1] < 0)
            continue;
        const int skipped =
            (run.pollIndexes[i + 1] - run.pollIndexes[i] - 1 + ModbusMaster::PollListSize) %
            ModbusMaster::PollListSize;
        const Ending end = endingOf(run, i, nominalTickNs);
        bool ambiguous = false;
        const int stray = strayTickOf(run, i, end, skipped, &ambiguous);
        const double interval =
            (run.exchanges[i + 1].requestNs - run.exchanges[i].requestNs) / nominalTickNs;
        const double idle = interval - end.tick - skipped;
        int rule = idleRule(run, end.timedOut, stray);
        if (ambiguous) {
            const int next = idleRule(run, end.timedOut, stray + 1);
            const int before = idleRule(run, end.timedOut, std::max(stray - 1, 1));
            for (int other : {next, before})
                rule = std::fabs(idle - other) < std::fabs(idle - rule) ? other : rule;
        }
        GapStats &kind = stray > 0 ? afterStray : end.timedOut ? afterTimeout : afterReply;
        kind.add(idle, rule);
        if (qEnvironmentVariableIsSet("QX57RV_TIMING_TRACE"))
            std::printf("  #%d idx %d->%d %s end %d skipped %d stray %d interval %.3f rule %d\n", i,
                        run.pollIndexes[i], run.pollIndexes[i + 1],
                        end.good       ? "ok"
                        : end.timedOut ? "time-out"
                                       : "error",
                        end.tick, skipped, stray, interval, rule);
    }
    std::printf("(one tick more for each poll entry skipped because it belongs to another tab)\n");
    afterReply.print("after a good reply or a refused one", "scanTicks + 1");
    afterTimeout.print("after a time-out                   ", "max(scanTicks, timeoutTicks) + 1");
    afterStray.print("after stray bytes while idle       ",
                     "timeoutTicks after the tick that found them");
    std::printf("(a fraction of a tick off is the tick thread waking late: it sleeps a full\n"
                " period after each tick's work; a whole tick off would be the engine's.\n"
                " In real ticks the mean gaps are %.3f, %.3f and %.3f)\n",
                afterReply.mean() * nominalTickNs / run.realTickNs,
                afterTimeout.mean() * nominalTickNs / run.realTickNs,
                afterStray.mean() * nominalTickNs / run.realTickNs);
    const int gaps = afterReply.count + afterTimeout.count + afterStray.count;
    const bool ok = gaps > 0 && afterReply.followsRule() && afterTimeout.followsRule() &&
                    afterStray.followsRule();
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    BenchProgram program(QStringLiteral("qx57rv-timing"), QStringLiteral("timing"), 30);
    program.parse(app, {{"board-args", "Fault switches for the board.", "args",
                         "--drop 0.15 --bad-crc 0.1 --seed 7"}});

    QTemporaryDir dir;
    BoardProcess board(program.board());
    board.setLinkPath(dir.filePath("board"));
    board.setStandardErrorFile(QProcess::nullDevice());
    WireTap tap;
    QString error;
    const QStringList boardArgs = program.value("board-args").split(' ', Qt::SkipEmptyParts);
    if (!program.startBoard(board, boardArgs))
        return 1;
    if (!tap.start(dir.filePath("board"), dir.filePath("tool"), &error))
        return program.fail(error);
    Run run;
    {
        TickMeter meter;
        MasterRig rig;
        TransactionRecorder recorder(rig.master);
        rig.connectTo(dir.filePath("tool"));
        spin(static_cast<int>(1000 * program.seconds()));
        rig.disconnect();
        WireLog wire;
        wire.add(tap.chunks());
        run.exchanges = wire.takeClosed();
        run.transactions = recorder.transactions();
        for (const WireLog::Exchange &e : run.exchanges)
            run.pollIndexes.append(pollIndexOf(rig.master, e.request));
        run.scanTicks = rig.master.scanWaitTicks();
        run.timeoutTicks = rig.master.responseTimeoutTicks();
        run.realTickNs = meter.tickNs();
    }
    tap.stop();
    board.stop();
    return program.verdict(analyse(run), 3);
}
