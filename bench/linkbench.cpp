// qx57rv-linkbench: the serial link alone on a pseudo-terminal, timed: how
// soon a sealed frame leaves, the processor share of a silent line and of a
// hung-up one, and how long closing the link takes. See README.md.
#include "processstats.h"
#include "runloop.h"
#include "support/debuglog.h"
#include "support/ptypair.h"

#include "protocol/protocol.h"
#include "protocol/serialdevice.h"

#include <QCommandLineParser>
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

void sealFrame(Protocol &protocol)
{
    {
        ByteQueueLocker locker(protocol.txQueue);
        protocol.txQueue.clear();
        for (char byte : readRequest)
            protocol.txQueue.push(static_cast<std::uint8_t>(byte));
    }
    protocol.frameSealed();
}

void useLink(Protocol &protocol, const QString &link)
{
    qputenv("QX57RV_COM1", QFile::encodeName(link));
    protocol.portNumber = 1;
    protocol.baudRate = 19200;
    protocol.dataBits = 8;
    protocol.stopBits = 1;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

void printRow(const char *what, double measured, const char *unit, double target)
{
    std::printf("%-40s %10.3f %-4s target %8.3f %-4s ratio %.3f\n", what, measured, unit, target,
                unit, measured / target);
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

bool measureLatency(const QString &link, int frames)
{
    PtyPair far;
    openFarEnd(far, link);
    Protocol protocol;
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
    printRow("sealed frame to the line, median", median(latencies), "ms", latencyTargetMs);
    printRow("sealed frame to the line, worst", worst, "ms", latencyTargetMs);
    return true;
}

void measureSilentLine(const QString &link, int seconds)
{
    PtyPair far;
    openFarEnd(far, link);
    Protocol protocol;
    useLink(protocol, link);
    protocol.openPort();
    QThread::msleep(200);
    const unsigned before = protocol.linkWaits.ended();
    const double share = cpuShareOver(1000 * seconds);
    const unsigned waits = protocol.linkWaits.ended() - before;
    printRow("CPU share of a silent line", 100 * share, "%", 100 * silentShareTarget);
    std::printf("    %u waits for input ended in %d s (an open, silent line ends none)\n", waits,
                seconds);
}

void measureHangUp(const QString &link, int seconds)
{
    PtyPair far;
    openFarEnd(far, link);
    Protocol protocol;
    useLink(protocol, link);
    protocol.openPort();
    sealFrame(protocol);
    receive(far, readRequest.size(), 2000);
    // Closing the master hangs the line up; the device node goes with it.
    far.closeMaster();
    QFile::remove(link);
    QThread::msleep(300); // the loss has been noticed
    const unsigned byLine = protocol.linkWaits.byLine.load();
    const double share = cpuShareOver(1000 * seconds);
    printRow("CPU share after a hang-up", 100 * share, "%", 100 * hungUpShareTarget);
    std::printf("    %u waits ended by the hung-up line meanwhile (0 expected)\n",
                protocol.linkWaits.byLine.load() - byLine);
}

void measureClose(const QString &link, int trials)
{
    PtyPair far;
    openFarEnd(far, link);
    Protocol protocol;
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
    printRow("closePort, median", median(closes), "ms", closeTargetMs);
    printRow("closePort, worst", *std::max_element(closes.begin(), closes.end()), "ms",
             closeTargetMs);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOptions({
        {"frames", "Frames sealed for the latency (default 50).", "n", "50"},
        {"seconds", "Seconds of silent and of hung-up line (default 2).", "s", "2"},
        {"closes", "Closes timed (default 20).", "n", "20"},
    });
    parser.process(app);
    DebugLog::silence();

    QTemporaryDir dir;
    const QString link = dir.filePath("ttyUSB0");
    const int seconds = std::max(1, parser.value("seconds").toInt());
    if (!PtyPair().isOpen()) {
        std::fprintf(stderr, "qx57rv-linkbench: no pseudo-terminal\n");
        return 1;
    }
    if (!measureLatency(link, std::max(1, parser.value("frames").toInt()))) {
        std::fprintf(stderr, "qx57rv-linkbench: a frame never arrived\n");
        return 1;
    }
    measureSilentLine(link, seconds);
    measureHangUp(link, seconds);
    measureClose(link, std::max(1, parser.value("closes").toInt()));
    return 0;
}
