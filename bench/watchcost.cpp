// qx57rv-watchcost: what the trend plot, the CSV recording and the bus
// monitor cost while the whole window polls the virtual board on the
// Measurement tab. One run measures one setting (--watch: all three on;
// without: all three off); compare two runs of the same length. See
// README.md.
#include "benchprogram.h"
#include "device/measurementchannels.h"
#include "memorytrend.h"
#include "processstats.h"
#include "runloop.h"
#include "support/boardprocess.h"
#include "support/masterrig.h"
#include "ui/busmonitor.h"
#include "ui/busmonitormodel.h"
#include "ui/csvrecorder.h"
#include "ui/mainwindow.h"
#include "ui/trendview.h"

#include <QApplication>
#include <QDateTime>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

struct Options
{
    double seconds = 600;
    bool watch = false;
    bool fill = false;
    QString board;
};

Options parse(const QApplication &app, BenchProgram &program)
{
    program.parse(app, {
                           {"watch", "Trend view shown, recording on, bus monitor shown."},
                           {"fill", "With --watch: the trend history and the monitor list full "
                                    "from the start."},
                       });
    Options o;
    o.seconds = program.seconds();
    o.watch = program.isSet("watch");
    o.fill = program.isSet("fill");
    o.board = program.board();
    return o;
}

// The trend history and the monitor list full before the run, as after a
// day of polling: 24 h of passes every 2 s (each channel a slow sine with
// a jitter on it, so that every bucket keeps its first, last, lowest and
// highest point) and 10,000 frames.
void fillStores(MainWindow &window)
{
    TrendView *trend = window.trendPage();
    constexpr qint64 dayMs = 24LL * 60 * 60 * 1000;
    constexpr qint64 passMs = 2000;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QVector<double> values(MeasurementChannels::Count);
    int pass = 0;
    for (qint64 ms = now - dayMs; ms < now; ms += passMs, ++pass) {
        for (int c = 0; c < values.size(); ++c)
            values[c] = c + std::sin(double(ms) / 600000.0 + c) + ((pass * 7 + c) % 11) / 10.0;
        trend->addValuesAt(ms, values);
    }
    QVector<FrameRecord> frames;
    for (int i = 0; i < 10000; ++i) {
        FrameRecord f;
        f.ms = now - 10000 + i;
        f.sent = i % 2 == 0;
        f.slave = 1;
        f.function = 3;
        f.address = 100 + i % 50;
        f.count = 2;
        f.bytes = QByteArray::fromHex("01030000000285CB");
        f.outcome = f.sent ? FrameRecord::Sent : FrameRecord::Ok;
        frames.append(f);
    }
    window.busMonitorPage()->frames()->append(frames);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    BenchProgram program(QStringLiteral("qx57rv-watchcost"), QStringLiteral("watchcost"), 600);
    const Options o = parse(app, program);

    BoardProcess board(o.board);
    board.setStandardErrorFile(QProcess::nullDevice());
    if (!program.startBoard(board))
        return 1;
    MasterRig rig;
    MainWindow window(&rig.master);
    window.resize(1200, 900);
    QTemporaryDir dir;
    if (o.watch) {
        if (o.fill)
            fillStores(window);
        window.trendPanel()->show();
        window.busMonitorPanel()->show();
        if (!window.csvRecorder()->start(dir.filePath("watch.csv")))
            return program.fail(window.csvRecorder()->errorString());
    }
    window.show();
    qputenv("QX57RV_COM4", board.linkPath().toLocal8Bit());
    rig.master.setPort(QStringLiteral("COM4"));
    window.connectBoard();

    // Judged from the end of the warm-up (a tenth of the run, at least 30 s)
    // on: the first replies, the first paint and the allocator's first
    // arenas come before it.
    const int steps = std::max(10, int(o.seconds / 5));
    const double warmUp = std::max(30.0, o.seconds / 10);
    QElapsedTimer clock;
    clock.start();
    double warmSeconds = -1;
    double warmCpu = 0;
    double endSeconds = 0;
    double endCpu = 0;
    MemoryTrend memory;
    for (int i = 1; i <= steps + int(warmUp / (o.seconds / steps)); ++i) {
        spin(int(1000 * o.seconds / steps));
        endSeconds = clock.elapsed() / 1000.0;
        endCpu = ProcessStats::cpuSeconds();
        if (warmSeconds < 0 && endSeconds < warmUp)
            continue;
        if (warmSeconds < 0) {
            warmSeconds = endSeconds;
            warmCpu = endCpu;
        }
        memory.add(endSeconds, ProcessStats::anonymousKiB());
    }
    const double span = endSeconds - warmSeconds;
    const double cpuPercent = span > 0 ? 100 * (endCpu - warmCpu) / span : 0;
    std::printf("%s%s: polled %.0f s after a %.0f s warm-up, Measurement tab, window shown\n",
                o.watch ? "trend + recording + monitor ON" : "trend + recording + monitor OFF",
                o.watch && o.fill ? ", history and monitor full from the start" : "", span,
                warmSeconds);
    std::printf("CPU time of the process: %.3f s = %.3f%% of one core\n", endCpu - warmCpu,
                cpuPercent);
    std::printf("private memory (RssAnon): %ld KiB after the warm-up, %ld KiB at the end, "
                "%ld..%ld KiB between; slope %+.0f KiB/h\n",
                memory.first(), memory.last(), memory.lowest(), memory.highest(),
                memory.slopePerHour());
    if (o.watch) {
        int points = 0;
        for (int c = 0; c < MeasurementChannels::Count; ++c)
            points += window.trendPage()->history(c).size();
        std::printf("rows recorded: %lld; frames listed: %d; trend points held: %d; "
                    "history budget %.1f MB\n",
                    static_cast<long long>(window.csvRecorder()->rows()),
                    window.busMonitorPage()->frames()->rowCount(), points,
                    window.trendPage()->historyBudget() / 1e6);
    }
    window.disconnectBoard();
    return 0;
}
