// qx57rv-linkbench: the serial link alone on a pseudo-terminal, timed: how
// soon a sealed frame leaves, the processor share of a silent line and of a
// hung-up one, and how long closing the link takes. See README.md.
#include "benchprogram.h"
#include "processstats.h"
#include "runloop.h"
#include "support/enginestandin.h"
#include "support/ptypair.h"

#include "protocol/protocol.h"
#include "protocol/serialdevice.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const QByteArray readRequest = QByteArray::fromHex("010300000001840a");

// Targets: a frame leaves well inside the idle wait it cuts short; the link
// costs at most 0.5% of a core on a silent line and 2% hung up; a close
// never sits out an idle wait.
constexpr double latencyTargetMs = 40.0;
constexpr double silentShareTarget = 0.005;
constexpr double hungUpShareTarget = 0.02;
constexpr double closeTargetMs = 50.0;

// The far end of a pseudo-terminal, the test kit's: the link opens the
// slave by a symbolic link, as the tool opens an adapter's device node.
bool openFarEnd(PtyPair &far, const QString &link)
{
    return far.isOpen() && pointSymlink(link, far.slaveName());
}

// Waits for `count` bytes at the far end; false after timeoutMs.
bool receive(PtyPair &far, int count, int timeoutMs)
{
    return far.read(count, timeoutMs).size() >= count;
}

void sealFrame(EngineStandIn &protocol)
{
    protocol.seal(readRequest);
}

void useLink(Protocol &protocol, const QString &link)
{
    qputenv("QX57RV_COM1", QFile::encodeName(link));
    LineSettings settings;
    settings.portNumber = 1;
    settings.baudRate = 19200;
    settings.dataBits = 8;
    settings.stopBits = 1;
    protocol.setLineSettings(settings);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Prints the figure beside its target; whether it met it.
bool printRow(const char *what, double measured, const char *unit, double target)
{
    std::printf("%-40s %10.3f %-4s target %8.3f %-4s ratio %.3f\n", what, measured, unit, target,
                unit, measured / target);
    return measured <= target;
}

// CPU share of one core used by the whole process over `ms`, in which the
// only busy thread is the link's.
double cpuShareOver(int ms)
{
    const double before = ProcessStats::cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    QThread::msleep(static_cast<unsigned long>(ms));
    return (ProcessStats::cpuSeconds() - before) / (clock.nsecsElapsed() / 1e9);
}

// False when a frame never arrived; `met`: both figures within the target.
bool measureLatency(const QString &link, int frames, bool *met)
{
    PtyPair far;
    openFarEnd(far, link);
    EngineStandIn protocol;
    useLink(protocol, link);
    protocol.openPort();
    std::vector<double> latencies;
    for (int i = 0; i < frames; ++i) {
        QThread::msleep(20); // the link thread is back in its idle wait
        QElapsedTimer clock;
        clock.start();
        sealFrame(protocol);
        if (!receive(far, readRequest.size(), 2000))
            return false;
        latencies.push_back(clock.nsecsElapsed() / 1e6);
    }
    const double worst = *std::max_element(latencies.begin(), latencies.end());
    *met = printRow("sealed frame to the line, median", median(latencies), "ms", latencyTargetMs);
    *met = printRow("sealed frame to the line, worst", worst, "ms", latencyTargetMs) && *met;
    return true;
}

bool measureSilentLine(const QString &link, int seconds)
{
    PtyPair far;
    openFarEnd(far, link);
    EngineStandIn protocol;
    useLink(protocol, link);
    protocol.openPort();
    QThread::msleep(200);
    const unsigned before = protocol.linkWaitCounts().ended();
    const double share = cpuShareOver(1000 * seconds);
    const unsigned waits = protocol.linkWaitCounts().ended() - before;
    const bool met =
        printRow("CPU share of a silent line", 100 * share, "%", 100 * silentShareTarget);
    std::printf("    %u waits for input ended in %d s (an open, silent line ends none)\n", waits,
                seconds);
    return met;
}

bool measureHangUp(const QString &link, int seconds)
{
    PtyPair far;
    openFarEnd(far, link);
    EngineStandIn protocol;
    useLink(protocol, link);
    protocol.openPort();
    sealFrame(protocol);
    receive(far, readRequest.size(), 2000);
    // Closing the master hangs the line up; the device node goes with it.
    far.closeMaster();
    QFile::remove(link);
    QThread::msleep(300); // the loss has been noticed
    const unsigned byLine = protocol.linkWaitCounts().byLine.load();
    const double share = cpuShareOver(1000 * seconds);
    const bool met =
        printRow("CPU share after a hang-up", 100 * share, "%", 100 * hungUpShareTarget);
    std::printf("    %u waits ended by the hung-up line meanwhile (0 expected)\n",
                protocol.linkWaitCounts().byLine.load() - byLine);
    return met;
}

bool measureClose(const QString &link, int trials)
{
    PtyPair far;
    openFarEnd(far, link);
    EngineStandIn protocol;
    useLink(protocol, link);
    std::vector<double> closes;
    for (int i = 0; i < trials; ++i) {
        protocol.openPort();
        sealFrame(protocol);
        receive(far, readRequest.size(), 2000);
        QThread::msleep(5); // the link thread is in its idle wait
        QElapsedTimer clock;
        clock.start();
        protocol.closePort();
        closes.push_back(clock.nsecsElapsed() / 1e6);
    }
    const bool met = printRow("closePort, median", median(closes), "ms", closeTargetMs);
    return printRow("closePort, worst", *std::max_element(closes.begin(), closes.end()), "ms",
                    closeTargetMs) &&
           met;
}

} // namespace

// Exit status 1 when the link could not be measured, 3 when a figure
// missed its target.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    BenchProgram program(QStringLiteral("qx57rv-linkbench"), QStringLiteral("linkbench"), 2);
    program.parse(app, {
                           {"frames", "Frames sealed for the latency (default 50).", "n", "50"},
                           {"closes", "Closes timed (default 20).", "n", "20"},
                       });

    QTemporaryDir dir;
    const QString link = dir.filePath("ttyUSB0");
    const int seconds = std::max(1, int(program.seconds()));
    if (!PtyPair().isOpen())
        return program.fail(QStringLiteral("no pseudo-terminal"));
    bool met = false;
    if (!measureLatency(link, std::max(1, program.value("frames").toInt()), &met))
        return program.fail(QStringLiteral("a frame never arrived"));
    met = measureSilentLine(link, seconds) && met;
    met = measureHangUp(link, seconds) && met;
    met = measureClose(link, std::max(1, program.value("closes").toInt())) && met;
    return program.verdict(met, 3);
}
