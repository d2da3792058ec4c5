// qx57rv-watchcost: what the trend plot, the CSV recording and the bus
// monitor cost while the whole window polls the virtual board on the
// Measurement tab. One run measures one setting (--watch: all three on;
// without: all three off); compare two runs of the same length. See
// README.md.
#include "masterrig.h"
#include "processstats.h"
#include "runloop.h"
#include "support/boardprocess.h"
#include "ui/busmonitor.h"
#include "ui/busmonitormodel.h"
#include "ui/csvrecorder.h"
#include "ui/mainwindow.h"
#include "ui/trendview.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Options
{
    double seconds = 600;
    bool watch = false;
    QString board = QStringLiteral(QX57RV_BOARD_EXE);
};

Options parse(const QApplication &app)
{
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOptions({
        {"seconds", "Polling time to measure (default 600).", "s", "600"},
        {"watch", "Trend view shown, recording on, bus monitor shown."},
        {"board", "The qx57rv-board program.", "path", QStringLiteral(QX57RV_BOARD_EXE)},
    });
    parser.process(app);
    Options o;
    o.seconds = parser.value("seconds").toDouble();
    o.watch = parser.isSet("watch");
    o.board = parser.value("board");
    return o;
}

struct Sample
{
    double seconds;
    double cpu;
    long anon;
};

// Least-squares slope of private memory over the samples, in KiB per hour.
double slopePerHour(const std::vector<Sample> &s)
{
    if (s.size() < 2)
        return 0;
    double mt = 0, ma = 0;
    for (const Sample &x : s) {
        mt += x.seconds;
        ma += double(x.anon);
    }
    mt /= double(s.size());
    ma /= double(s.size());
    double num = 0, den = 0;
    for (const Sample &x : s) {
        num += (x.seconds - mt) * (double(x.anon) - ma);
        den += (x.seconds - mt) * (x.seconds - mt);
    }
    return den > 0 ? num / den * 3600 : 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const Options o = parse(app);
    silenceDebugLog();

    BoardProcess board(o.board);
    board.setStandardErrorFile(QProcess::nullDevice());
    if (!board.start()) {
        std::fprintf(stderr, "qx57rv-watchcost: %s\n", qPrintable(board.errorString()));
        return 1;
    }
    MasterRig rig;
    MainWindow window(&rig.master);
    window.resize(1200, 900);
    QTemporaryDir dir;
    if (o.watch) {
        window.trendPanel()->show();
        window.busMonitorPanel()->show();
        if (!window.csvRecorder()->start(dir.filePath("watch.csv"))) {
            std::fprintf(stderr, "qx57rv-watchcost: %s\n",
                         qPrintable(window.csvRecorder()->errorString()));
            return 1;
        }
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
    std::vector<Sample> samples;
    Sample warm{0, 0, 0};
    for (int i = 1; i <= steps + int(warmUp / (o.seconds / steps)); ++i) {
        spin(int(1000 * o.seconds / steps));
        const Sample s{clock.elapsed() / 1000.0, ProcessStats::cpuSeconds(),
                       ProcessStats::anonymousKiB()};
        if (warm.seconds == 0 && s.seconds >= warmUp)
            warm = s;
        else if (warm.seconds > 0)
            samples.push_back(s);
    }
    const Sample end = samples.empty() ? warm : samples.back();
    const double span = end.seconds - warm.seconds;
    const double cpuPercent = span > 0 ? 100 * (end.cpu - warm.cpu) / span : 0;
    long lowest = warm.anon;
    long highest = warm.anon;
    for (const Sample &s : samples) {
        lowest = std::min(lowest, s.anon);
        highest = std::max(highest, s.anon);
    }
    std::printf("%s: polled %.0f s after a %.0f s warm-up, Measurement tab, window shown\n",
                o.watch ? "trend + recording + monitor ON" : "trend + recording + monitor OFF",
                span, warm.seconds);
    std::printf("CPU time of the process: %.3f s = %.3f%% of one core\n", end.cpu - warm.cpu,
                cpuPercent);
    std::printf("private memory (RssAnon): %ld KiB after the warm-up, %ld KiB at the end, "
                "%ld..%ld KiB between; slope %+.0f KiB/h\n",
                warm.anon, end.anon, lowest, highest, slopePerHour(samples));
    if (o.watch)
        std::printf("rows recorded: %lld; frames listed: %d; history budget %.1f MB\n",
                    static_cast<long long>(window.csvRecorder()->rows()),
                    window.busMonitorPage()->frames()->rowCount(),
                    window.trendPage()->historyBudget() / 1e6);
    window.disconnectBoard();
    return 0;
}
