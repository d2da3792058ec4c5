#include "protocol/protocol.h"
#include "protocol/serialdevice.h"
#include "support/debuglog.h"
#include "support/enginestandin.h"
#include "support/ptypair.h"
#include "support/waits.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace {

const char *const OpenFailed = "E012_Failed to open port";
const char *const LineRejected = "E014_SetCommState failed";
const char *const TransmitFailed = "Failed to transmit data!";
const char *const PortLost = "Serial port lost";
const char *const PortReopened = "Serial port opened after retrying";

// Bytes a cooked terminal would map, swallow or echo: CR, LF, XON, XOFF,
// ^C, DEL and a byte with the eighth bit set.
const QByteArray controlBytes = QByteArray::fromHex("0d0a1113037fff");
const QByteArray readRequest = QByteArray::fromHex("010300000001840a");

void useDevice(Protocol &protocol, int portNumber, const QByteArray &path, int parity = 0,
               int dataBits = 8, int stopBits = 1)
{
    qputenv(QByteArray("QX57RV_COM") + QByteArray::number(portNumber), path);
    LineSettings settings;
    settings.portNumber = portNumber;
    settings.baudRate = 19200;
    settings.parity = parity;
    settings.dataBits = dataBits;
    settings.stopBits = stopBits;
    protocol.setLineSettings(settings);
}

// What the engine does when it has built a request.
void sealFrame(EngineStandIn &protocol, const QByteArray &frame)
{
    protocol.seal(frame);
}

// Drains rxQueue, as the engine does, until `count` bytes or the time-out.
QByteArray takeReceived(EngineStandIn &protocol, int count, int timeoutMs)
{
    QByteArray bytes;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        bytes += protocol.takeReceived();
        if (bytes.size() >= count || clock.elapsed() >= timeoutMs)
            return bytes;
        QThread::msleep(1);
    }
}

// How the link threads' waits had ended at one moment.
struct WaitSnapshot
{
    explicit WaitSnapshot(const Protocol &protocol)
        : ranOut(protocol.linkWaitCounts().ranOut.load()),
          woken(protocol.linkWaitCounts().woken.load()),
          byLine(protocol.linkWaitCounts().byLine.load())
    {
    }
    unsigned ranOut;
    unsigned woken;
    unsigned byLine;
};

// Waits until the link thread is inside a wait for input, however long the
// machine takes to get it there; false if it never gets there.
bool waitUntilLinkWaits(const Protocol &protocol)
{
    const SerialWaitCounts &waits = protocol.linkWaitCounts();
    return QTest::qWaitFor([&] { return waits.begun.load() == waits.ended() + 1; }, Waits::EventMs);
}

// Lets the link thread of a closed port sit out `waits` more idle waits,
// however long the machine takes for them; false if they do not come at all.
bool letIdleWaitsRunOut(const Protocol &protocol, unsigned waits)
{
    const SerialWaitCounts &counts = protocol.linkWaitCounts();
    const unsigned until = counts.ranOut.load() + waits;
    return QTest::qWaitFor([&] { return counts.ranOut.load() >= until; }, Waits::EventMs);
}

// Whether the terminal at `path` is held for exclusive use: another opener
// is refused, or, being root and let in all the same, sees the flag set.
bool heldExclusively(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == EBUSY;
    int exclusive = 0;
    const bool flagged = ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
    ::close(fd);
    return flagged;
}

} // namespace

class TestSerialPort : public QObject
{
    Q_OBJECT

private slots:
    void sealedFrameGoesOutByteForByte();
    void sealedFrameWakesTheWaitingLinkThread();
    void replyInPiecesArrivesInOrder();
    void reopeningAnOpenLinkMovesToTheNewPort();
    void frameLeftInTxQueueGoesOutOnTheNextLink();
    void portIsHeldExclusivelyUntilClosed();
    void missingPortLogsOnceAndFailsEachFrame();
    void portPluggedInAfterConnectIsPickedUp();
    void lineIsRawEvenWhenFramingIsRejected_data();
    void lineIsRawEvenWhenFramingIsRejected();
    void silentLineBarelyUsesTheProcessor();
    void hangUpNeitherSpinsNorEndsTheLink();
    void closePortIsPromptAndLeavesNoQueueLocked_data();
    void closePortIsPromptAndLeavesNoQueueLocked();
};

void TestSerialPort::sealedFrameGoesOutByteForByte()
{
    PtyPair line;
    QVERIFY(line.isOpen());
    EngineStandIn protocol;
    useDevice(protocol, 1, line.slaveName());
    protocol.openPort();

    sealFrame(protocol, readRequest);
    QCOMPARE(line.read(readRequest.size(), Waits::EventMs), readRequest);
    QCOMPARE(line.readFor(50), QByteArray());
}

// The link thread of an open port waits for input without a time limit; a
// sealed frame must end that wait: each frame wakes the thread. How soon it
// leaves is measured by qx57rv-linkbench.
void TestSerialPort::sealedFrameWakesTheWaitingLinkThread()
{
    PtyPair line;
    EngineStandIn protocol;
    useDevice(protocol, 1, line.slaveName());
    protocol.openPort();

    for (int i = 0; i < 5; ++i) {
        QVERIFY(waitUntilLinkWaits(protocol)); // the link thread is back in its wait
        const WaitSnapshot before(protocol);
        sealFrame(protocol, readRequest);
        QCOMPARE(line.read(readRequest.size(), Waits::EventMs), readRequest);
        const WaitSnapshot after(protocol);
        QVERIFY2(after.woken > before.woken, "the frame went out without waking the link thread");
        QCOMPARE(after.byLine, before.byLine);
    }
}

void TestSerialPort::replyInPiecesArrivesInOrder()
{
    PtyPair line;
    EngineStandIn protocol;
    useDevice(protocol, 1, line.slaveName());
    protocol.openPort();

    const QByteArray reply = QByteArray::fromHex("0103020000a0b8");
    for (int at = 0; at < reply.size(); at += 3) {
        QVERIFY(line.write(reply.mid(at, 3)));
        QThread::msleep(10);
    }
    QCOMPARE(takeReceived(protocol, reply.size(), Waits::EventMs), reply);
    QCOMPARE(takeReceived(protocol, 1, 50), QByteArray());
}

void TestSerialPort::reopeningAnOpenLinkMovesToTheNewPort()
{
    PtyPair first;
    PtyPair second;
    EngineStandIn protocol;
    useDevice(protocol, 1, first.slaveName());
    protocol.openPort();
    sealFrame(protocol, readRequest);
    QCOMPARE(first.read(readRequest.size(), Waits::EventMs), readRequest);

    useDevice(protocol, 1, second.slaveName());
    protocol.openPort();
    QVERIFY(!protocol.isPortClosed());
    QVERIFY(first.waitForSlaveClosed(Waits::EventMs));
    sealFrame(protocol, controlBytes);
    QCOMPARE(second.read(controlBytes.size(), Waits::EventMs), controlBytes);
    QVERIFY(second.write(readRequest));
    QCOMPARE(takeReceived(protocol, readRequest.size(), Waits::EventMs), readRequest);
}

void TestSerialPort::frameLeftInTxQueueGoesOutOnTheNextLink()
{
    PtyPair first;
    PtyPair second;
    EngineStandIn protocol;
    useDevice(protocol, 1, first.slaveName());
    protocol.openPort();
    protocol.closePort();

    sealFrame(protocol, readRequest); // no link to send it
    useDevice(protocol, 1, second.slaveName());
    protocol.openPort();
    QCOMPARE(second.read(readRequest.size(), Waits::EventMs), readRequest);
    QCOMPARE(first.readFor(50), QByteArray());
}

// Reconnecting to the same port must find it free again.
void TestSerialPort::portIsHeldExclusivelyUntilClosed()
{
    PtyPair line;
    EngineStandIn protocol;
    useDevice(protocol, 1, line.slaveName());
    for (int connection = 0; connection < 2; ++connection) {
        protocol.openPort();
        QVERIFY(heldExclusively(line.slaveName()));
        protocol.closePort();
        QVERIFY(!heldExclusively(line.slaveName()));
    }
}

void TestSerialPort::missingPortLogsOnceAndFailsEachFrame()
{
    QTemporaryDir dir;
    DebugLog log;
    EngineStandIn protocol;
    useDevice(protocol, 2, QFile::encodeName(dir.filePath("ttyUSB0")));
    protocol.openPort();
    QCOMPARE(log.all(), QStringList{OpenFailed});

    sealFrame(protocol, readRequest);
    QTRY_COMPARE_WITH_TIMEOUT(log.count(TransmitFailed), 1, Waits::EventMs);
    sealFrame(protocol, readRequest);
    QTRY_COMPARE_WITH_TIMEOUT(log.count(TransmitFailed), 2, Waits::EventMs);
    // Two more attempts to open the port go by, quietly: the link tries
    // each time its idle wait runs out.
    QVERIFY(letIdleWaitsRunOut(protocol, 3));
    QCOMPARE(log.all(), (QStringList{OpenFailed, TransmitFailed, TransmitFailed}));
    QVERIFY(!protocol.isPortClosed());
}

void TestSerialPort::portPluggedInAfterConnectIsPickedUp()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ttyUSB0");
    DebugLog log;
    EngineStandIn protocol;
    useDevice(protocol, 2, QFile::encodeName(path));
    protocol.openPort();
    QCOMPARE(log.count(OpenFailed), 1);

    PtyPair line;
    QVERIFY(pointSymlink(path, line.slaveName()));
    QTRY_COMPARE_WITH_TIMEOUT(log.count(PortReopened), 1, Waits::EventMs);
    sealFrame(protocol, readRequest);
    QCOMPARE(line.read(readRequest.size(), Waits::EventMs), readRequest);
    QVERIFY(line.write(controlBytes));
    QCOMPARE(takeReceived(protocol, controlBytes.size(), Waits::EventMs), controlBytes);
    QCOMPARE(log.count(OpenFailed), 1);
}

void TestSerialPort::lineIsRawEvenWhenFramingIsRejected_data()
{
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("dataBits");
    QTest::addColumn<int>("stopBits");
    // A pseudo-terminal carries neither parity nor 7-bit bytes.
    QTest::addColumn<bool>("rejected");

    QTest::newRow("8-N-1") << 0 << 8 << 1 << false;
    QTest::newRow("8-N-2") << 0 << 8 << 2 << false;
    QTest::newRow("8-E-1") << 2 << 8 << 1 << true;
    QTest::newRow("8-O-2") << 1 << 8 << 2 << true;
    QTest::newRow("7-N-1") << 0 << 7 << 1 << true;
    QTest::newRow("9 data bits") << 0 << 9 << 1 << true;
}

void TestSerialPort::lineIsRawEvenWhenFramingIsRejected()
{
    QFETCH(int, parity);
    QFETCH(int, dataBits);
    QFETCH(int, stopBits);
    QFETCH(bool, rejected);

    PtyPair line;
    DebugLog log;
    EngineStandIn protocol;
    useDevice(protocol, 3, line.slaveName(), parity, dataBits, stopBits);
    protocol.openPort();
    QCOMPARE(log.count(LineRejected), rejected ? 1 : 0);

    QVERIFY(line.write(controlBytes));
    QCOMPARE(takeReceived(protocol, controlBytes.size(), Waits::EventMs), controlBytes);
    sealFrame(protocol, controlBytes);
    QCOMPARE(line.read(controlBytes.size(), Waits::EventMs), controlBytes);
    // Nothing echoed back either way.
    QCOMPARE(line.readFor(50), QByteArray());
    QCOMPARE(takeReceived(protocol, 1, 50), QByteArray());
}

// On a silent line the link thread wakes only when its idle wait runs out.
// Its processor share is measured by qx57rv-linkbench.
void TestSerialPort::silentLineBarelyUsesTheProcessor()
{
    PtyPair line;
    EngineStandIn protocol;
    useDevice(protocol, 1, line.slaveName());
    protocol.openPort();
    // The wake-up of the start is spent: the link thread may be counted in
    // its first wait before that wait has seen it.
    QTRY_VERIFY_WITH_TIMEOUT(protocol.linkWaitCounts().woken.load() >= 1, Waits::EventMs);
    QVERIFY(waitUntilLinkWaits(protocol));

    // Ten of the closed port's idle waits: an open, silent line ends none.
    const WaitSnapshot before(protocol);
    QTest::qWait(10 * SerialDevice::IdleWaitMs);
    const WaitSnapshot after(protocol);
    QCOMPARE(after.ranOut, before.ranOut);
    QCOMPARE(after.woken, before.woken);
    QCOMPARE(after.byLine, before.byLine);
    QCOMPARE(protocol.linkWaitCounts().begun.load(), protocol.linkWaitCounts().ended() + 1);
}

void TestSerialPort::hangUpNeitherSpinsNorEndsTheLink()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ttyUSB0");
    auto first = std::make_unique<PtyPair>();
    QVERIFY(pointSymlink(path, first->slaveName()));
    DebugLog log;
    EngineStandIn protocol;
    useDevice(protocol, 4, QFile::encodeName(path));
    protocol.openPort();
    sealFrame(protocol, readRequest);
    QCOMPARE(first->read(readRequest.size(), Waits::EventMs), readRequest);

    // The adapter is pulled: the line hangs up and its device node goes.
    first.reset();
    QFile::remove(path);
    QTRY_COMPARE_WITH_TIMEOUT(log.count(PortLost), 1, Waits::EventMs);
    // A thread that kept polling the hung-up port would see it ready at
    // once, again and again; the closed port is left alone and the thread
    // sits out its idle waits between attempts to open it again.
    const WaitSnapshot lost(protocol);
    QVERIFY(letIdleWaitsRunOut(protocol, 10));
    const WaitSnapshot later(protocol);
    QCOMPARE(later.byLine, lost.byLine);
    QCOMPARE(later.woken, lost.woken);
    QCOMPARE(log.all().size(), 1);

    PtyPair second;
    QVERIFY(pointSymlink(path, second.slaveName()));
    QTRY_COMPARE_WITH_TIMEOUT(log.count(PortReopened), 1, Waits::EventMs);
    sealFrame(protocol, readRequest);
    QCOMPARE(second.read(readRequest.size(), Waits::EventMs), readRequest);
    QVERIFY(second.write(controlBytes));
    QCOMPARE(takeReceived(protocol, controlBytes.size(), Waits::EventMs), controlBytes);
    QCOMPARE(log.all().size(), 2);
}

void TestSerialPort::closePortIsPromptAndLeavesNoQueueLocked_data()
{
    QTest::addColumn<bool>("traffic");
    QTest::newRow("silent line") << false;
    QTest::newRow("bytes streaming in") << true;
}

// A stop request ends the link thread's wait, which on an open port has no
// time limit: a close that did not wake the thread would never return. On a
// silent line every close finds the thread in its wait and wakes it. How
// long a close takes is measured by qx57rv-linkbench.
void TestSerialPort::closePortIsPromptAndLeavesNoQueueLocked()
{
    QFETCH(bool, traffic);
    PtyPair line;
    EngineStandIn protocol;
    useDevice(protocol, 1, line.slaveName());

    std::atomic<bool> streaming{traffic};
    std::thread far([&] {
        while (streaming.load()) {
            line.write(controlBytes);
            QThread::usleep(200);
        }
    });
    constexpr int trials = 5;
    int closesThatWoke = 0;
    for (int trial = 0; trial < trials; ++trial) {
        protocol.openPort();
        sealFrame(protocol, readRequest);
        QCOMPARE(line.read(readRequest.size(), Waits::EventMs), readRequest);
        if (!traffic)
            QVERIFY(waitUntilLinkWaits(protocol));
        const WaitSnapshot before(protocol);
        protocol.closePort();
        const WaitSnapshot after(protocol);
        closesThatWoke += after.woken > before.woken ? 1 : 0;
        QVERIFY(protocol.isPortClosed());
        QVERIFY(!protocol.queueLocked());
        takeReceived(protocol, 0, 0);
    }
    streaming.store(false);
    far.join();
    if (!traffic)
        QCOMPARE(closesThatWoke, trials);
}

QTEST_GUILESS_MAIN(TestSerialPort)
#include "tst_serialport.moc"
