// qx57rv-timing: the gap between consecutive requests on the wire, in ticks,
// against the engine's rule. See README.md.
#include "boardlauncher.h"
#include "masterrig.h"
#include "runloop.h"
#include "tickmeter.h"
#include "transactionrecorder.h"
#include "wirelog.h"
#include "wiretap.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMutexLocker>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <cstdio>

namespace {

constexpr double nominalTickNs = FSM::TickMicroseconds * 1000.0;

// Gaps of one kind (after a good reply, or after an error) in idle ticks of
// the nominal period.
struct GapStats
{
    int count = 0;
    double sum = 0;
    double worst = 0; // largest distance from the rule, in ticks
    int withinHalfTick = 0;

    void add(double idleTicks, double rule)
    {
        ++count;
        sum += idleTicks;
        worst = std::max(worst, std::fabs(idleTicks - rule));
        withinHalfTick += std::fabs(idleTicks - rule) < 0.5 ? 1 : 0;
    }
    double mean() const { return count > 0 ? sum / count : 0.0; }
    void print(const char *what, int rule) const
    {
        if (count == 0) {
            std::printf("%s: none seen\n", what);
            return;
        }
        const double mean = sum / count;
        std::printf("%s: %d gaps, mean %.3f idle ticks (rule: scanTicks + 1 = %d: ratio %.4f), "
                    "worst %.3f ticks off, %.1f%% within half a tick\n",
                    what, count, mean, rule, mean / rule, worst, 100.0 * withinHalfTick / count);
        std::printf("    = %.1f ms (rule: %d nominal ticks = %.1f ms)\n",
                    mean * nominalTickNs / 1e6, rule, rule * nominalTickNs / 1e6);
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
    QMutexLocker locker(&m.requestLock);
    for (int i = 0; i < m.pollList.size(); ++i) {
        const ModbusRequest *r = m.pollList.at(i);
        const bool tab = r->tabIndex == m.currentTab || r->tabIndex == ModbusMaster::EveryTab;
        if (tab && r->requestType == ModbusRequest::ReadHoldingRegisters &&
            r->startAddress == address && static_cast<int>(r->registerCount) == count)
            return i;
    }
    return -1;
}

// Ticks from the request's tick to the tick in which the engine finished the
// transaction: accepted the reply, or reported the error.
int ticksToEnd(const Run &run, int i, double tick, bool *good)
{
    const WireLog::Exchange &e = run.exchanges[i];
    *good = run.transactions[i].status == QLatin1String("Read OK");
    const int waited =
        e.replyLastNs > 0 ? static_cast<int>(std::ceil((e.replyLastNs - e.requestNs) / tick)) : 0;
    if (*good)
        return waited + 1;
    const bool complete = e.reply.size() == WireLog::expectedReplyLength(e.request, e.reply);
    if (complete && waited < run.timeoutTicks)
        return waited + 2; // validated in the next tick, reported in the one after
    return run.timeoutTicks + 1;
}

int analyse(const Run &run)
{
    const int n = std::min(run.exchanges.size(), run.transactions.size());
    std::printf("%d requests on the wire; gaps in nominal ticks of %.3f ms. A real tick lasted "
                "%.3f ms (ratio %.4f)\n",
                n, nominalTickNs / 1e6, run.realTickNs / 1e6, run.realTickNs / nominalTickNs);
    GapStats afterReply;
    GapStats afterError;
    const int rule = run.scanTicks + 1;
    for (int i = 0; i + 1 < n; ++i) {
        if (run.pollIndexes[i] < 0 || run.pollIndexes[i + 1] < 0)
            continue;
        const int skipped =
            (run.pollIndexes[i + 1] - run.pollIndexes[i] - 1 + ModbusMaster::PollListSize) %
            ModbusMaster::PollListSize;
        bool good = false;
        const int end = ticksToEnd(run, i, nominalTickNs, &good);
        const double interval =
            (run.exchanges[i + 1].requestNs - run.exchanges[i].requestNs) / nominalTickNs;
        (good ? afterReply : afterError).add(interval - end - skipped, rule);
        if (qEnvironmentVariableIsSet("QX57RV_TIMING_TRACE"))
            std::printf("  #%d idx %d->%d %s end %d skipped %d interval %.3f\n", i,
                        run.pollIndexes[i], run.pollIndexes[i + 1], good ? "ok" : "error", end,
                        skipped, interval);
    }
    std::printf("(one tick more for each poll entry skipped because it belongs to another tab)\n");
    afterReply.print("after a good reply", rule);
    afterError.print("after an error     ", rule);
    std::printf("(a fraction of a tick off is the tick thread waking late: it sleeps a full\n"
                " period after each tick's work; a whole tick off would be the engine's.\n"
                " In real ticks the mean gaps are %.3f and %.3f)\n",
                afterReply.mean() * nominalTickNs / run.realTickNs,
                afterError.mean() * nominalTickNs / run.realTickNs);
    return afterReply.count + afterError.count > 0 ? 0 : 3;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOptions({
        {"seconds", "Time to poll (default 30).", "s", "30"},
        {"board", "The qx57rv-board program.", "path", QStringLiteral(QX57RV_BOARD_EXE)},
        {"board-args", "Fault switches for the board.", "args",
         "--drop 0.15 --bad-crc 0.1 --seed 7"},
    });
    parser.process(app);
    silenceDebugLog();

    QTemporaryDir dir;
    BoardLauncher board(parser.value("board"));
    WireTap tap;
    QString error;
    const QStringList boardArgs = parser.value("board-args").split(' ', Qt::SkipEmptyParts);
    if (!board.start(dir.filePath("board"), boardArgs, QString(), &error) ||
        !tap.start(dir.filePath("board"), dir.filePath("tool"), &error)) {
        std::fprintf(stderr, "qx57rv-timing: %s\n", qPrintable(error));
        return 1;
    }
    Run run;
    {
        TickMeter meter;
        MasterRig rig;
        TransactionRecorder recorder(rig.master);
        rig.connectTo(dir.filePath("tool"));
        spin(static_cast<int>(1000 * parser.value("seconds").toDouble()));
        rig.disconnect();
        WireLog wire;
        wire.add(tap.chunks());
        run.exchanges = wire.takeClosed();
        run.transactions = recorder.transactions();
        for (const WireLog::Exchange &e : run.exchanges)
            run.pollIndexes.append(pollIndexOf(rig.master, e.request));
        run.scanTicks = rig.master.scanTicks;
        run.timeoutTicks = rig.master.timeoutTicks;
        run.realTickNs = meter.tickNs();
    }
    tap.stop();
    board.stop();
    return analyse(run);
}
