// A frame is meant for the device behind the port as it was when the frame
// was sealed: after the port opened again (an adapter replugged, another
// board behind it) nothing sealed before reaches the line, and the write it
// carried ends "not sent", as does a write the port refused.
#include "protocol/protocol.h"
#include "protocol/serialdevice.h"
#include "support/enginebench.h"
#include "support/enginestandin.h"
#include "support/plainmaster.h"

#include <QFile>
#include <QMutex>
#include <QtTest>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

// What the test makes the device do, shared with the link thread that
// calls it.
struct DeviceScript
{
    std::mutex m;
    std::condition_variable changed;
    // open() waits while this is set: a slow driver, a USB adapter still
    // enumerating.
    bool openHeld = false;
    bool openWaiting = false;
    int opens = 0;
    bool open = false;
    bool hungUp = false;
    bool failWrites = false;
    bool woken = false;
    QList<QByteArray> written;

    template <typename F> auto with(F f)
    {
        std::lock_guard<std::mutex> lock(m);
        return f();
    }
    void set(bool DeviceScript::*flag, bool value)
    {
        with([&] { this->*flag = value; });
        changed.notify_all();
    }
};

// A serial device that does what its script says, injected through the
// link's device factory.
class ScriptedDevice : public SerialDevice
{
public:
    explicit ScriptedDevice(std::shared_ptr<DeviceScript> script) : s(std::move(script)) {}

    SerialOpenResult open() override
    {
        std::unique_lock<std::mutex> lock(s->m);
        s->openWaiting = true;
        s->changed.wait(lock, [this] { return !s->openHeld; });
        s->openWaiting = false;
        s->open = true;
        s->hungUp = false;
        ++s->opens;
        SerialOpenResult result;
        result.opened = result.timeoutsSet = result.lineSet = true;
        result.path = "scripted";
        return result;
    }
    bool isOpen() const override
    {
        return s->with([this] { return s->open; });
    }
    // Waits a little for wake() whatever the state: a closed port's wait
    // paces the link's attempts to open it again.
    int read(std::uint8_t *buffer, int maxLength) override
    {
        Q_UNUSED(buffer)
        Q_UNUSED(maxLength)
        std::unique_lock<std::mutex> lock(s->m);
        if (s->open && s->hungUp)
            return -1;
        s->changed.wait_for(lock, std::chrono::milliseconds(s->open ? 20 : IdleWaitMs),
                            [this] { return s->woken || (s->open && s->hungUp); });
        s->woken = false;
        return s->open && !s->hungUp ? 0 : -1;
    }
    bool write(const std::uint8_t *data, int length) override
    {
        std::lock_guard<std::mutex> lock(s->m);
        if (s->failWrites || !s->open)
            return false;
        s->written << QByteArray(reinterpret_cast<const char *>(data), length);
        return true;
    }
    void discardInput() override {}
    void close() override
    {
        s->with([this] {
            s->open = false;
            s->hungUp = false;
        });
        s->changed.notify_all();
    }
    void wake() override { s->set(&DeviceScript::woken, true); }
    bool hungUp() const override
    {
        return s->with([this] { return s->hungUp; });
    }

private:
    std::shared_ptr<DeviceScript> s;
};

void useScriptedDevice(Protocol &protocol, const std::shared_ptr<DeviceScript> &script)
{
    protocol.setDeviceFactory(
        [script](const SerialSettings &) { return std::make_unique<ScriptedDevice>(script); });
    LineSettings settings;
    settings.portNumber = 1;
    settings.baudRate = 19200;
    settings.dataBits = 8;
    settings.stopBits = 1;
    protocol.setLineSettings(settings);
}

// Pulls the device and holds its next open(): returns once the link thread
// has closed the lost device and waits inside open().
bool unplugAndHoldTheReopen(DeviceScript &script)
{
    script.set(&DeviceScript::openHeld, true);
    script.set(&DeviceScript::hungUp, true);
    return QTest::qWaitFor([&] { return script.with([&] { return script.openWaiting; }); }, 60000);
}

// The link as the engine sees it, with what it reported of each frame.
class ReportingStandIn : public EngineStandIn
{
public:
    void frameWritten(unsigned frame, bool ok, const QString &reason) override
    {
        Q_UNUSED(frame)
        QMutexLocker locker(&reportLock);
        reports << (ok ? QStringLiteral("written") : reason);
    }
    QStringList reported()
    {
        QMutexLocker locker(&reportLock);
        return reports;
    }

private:
    QMutex reportLock;
    QStringList reports;
};

// The engine over a real link, ticked by hand, counting the times it saw
// the port open again.
class LinkedMaster : public PlainMaster
{
public:
    QRecursiveMutex &lock() { return requestLock; }
    // The step that reports the next failed request of the poll list stops
    // there (the subclass's handler runs without the engine's lock), until
    // the test lets it go on.
    void holdTheNextFailedStep()
    {
        std::lock_guard<std::mutex> guard(holdLock);
        holding = true;
        heldInStep = false;
    }
    bool heldInTheStep()
    {
        std::lock_guard<std::mutex> guard(holdLock);
        return heldInStep;
    }
    void letTheStepGoOn()
    {
        {
            std::lock_guard<std::mutex> guard(holdLock);
            holding = false;
        }
        holdChanged.notify_all();
    }
    // The first step of the master's Disconnect.
    void endConnectionAsTheMasterDoes()
    {
        QMutexLocker locker(&requestLock);
        endConnection();
    }
    void portOpenedAgain() override { ++reopeningsSeen; }
    int reopeningsSeen = 0;

protected:
    void pollRequestFailed(const Outcome &, const QString &) override
    {
        std::unique_lock<std::mutex> guard(holdLock);
        heldInStep = holding;
        holdChanged.wait(guard, [this] { return !holding; });
    }

private:
    std::mutex holdLock;
    std::condition_variable holdChanged;
    bool holding = false;
    bool heldInStep = false;
};

using Bench = EngineBench<LinkedMaster>;

bool isWrite(const QByteArray &frame)
{
    return frame.size() > 1 && (frame.at(1) == 6 || frame.at(1) == 16);
}

struct JoinedThread
{
    std::thread thread;
    ~JoinedThread()
    {
        if (thread.joinable())
            thread.join();
    }
};

// Whether thread `tid` of this process sleeps in the kernel (a contended
// mutex), as /proc reports its state.
bool sleeping(long tid)
{
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const int end = line.lastIndexOf(')');
    return end > 0 && line.mid(end + 2, 1) == "S";
}

} // namespace

class TestLinkOpenings : public QObject
{
    Q_OBJECT

private slots:
    // The frame was sealed while the port was gone; the port opens again
    // (slowly) and the same pass of the link would write it. It never
    // reaches the device now behind the port; a frame sealed afterwards
    // does.
    void frameSealedBeforeTheReopenNeverReachesTheLine()
    {
        auto script = std::make_shared<DeviceScript>();
        ReportingStandIn link;
        useScriptedDevice(link, script);
        link.openPort();
        QTRY_COMPARE_WITH_TIMEOUT(script->with([&] { return script->opens; }), 1, 60000);
        QVERIFY(unplugAndHoldTheReopen(*script));

        const QByteArray read = QByteArray::fromHex("010300000001840a");
        link.seal(QByteArray::fromHex("01060064004d0000"));
        script->set(&DeviceScript::openHeld, false);
        QTRY_COMPARE_WITH_TIMEOUT(link.reported(), QStringList{"the port opened again"}, 60000);
        QCOMPARE(script->with([&] { return script->written.size(); }), 0);

        link.seal(read);
        QTRY_COMPARE_WITH_TIMEOUT(script->with([&] { return script->written; }),
                                  QList<QByteArray>{read}, 60000);
        link.closePort();
    }

    // A write the link never put on the line ends at once as not sent, with
    // the link's reason, instead of running out a time-out as if the board
    // had been silent: the board cannot have taken it.
    void unwrittenWriteEndsNotSent_data()
    {
        QTest::addColumn<bool>("reopen");
        QTest::addColumn<QString>("text");
        QTest::newRow("sealed before the port opened again")
            << true << "not sent: the port opened again";
        QTest::newRow("refused by the port") << false << "not sent: the port could not be written";
    }

    void unwrittenWriteEndsNotSent()
    {
        QFETCH(bool, reopen);
        QFETCH(QString, text);
        auto script = std::make_shared<DeviceScript>();
        Bench b;
        useScriptedDevice(b.master, script);
        b.master.openPort();
        QTRY_COMPARE_WITH_TIMEOUT(script->with([&] { return script->opens; }), 1, 60000);
        if (reopen)
            QVERIFY(unplugAndHoldTheReopen(*script));
        else
            script->set(&DeviceScript::failWrites, true);

        b.master.setScanWaitTicks(0);
        ModbusRequest *w = b.single(100);
        b.master.queueWrite({0, 77});
        b.start({w, b.read(5, 1)});
        for (int i = 0; i < 50 && b.master.currentStateId() != PollingMaster::WaitingForReply; ++i)
            b.driver.tick();
        QCOMPARE(b.master.currentStateId(), int(PollingMaster::WaitingForReply));
        script->set(&DeviceScript::openHeld, false);
        QTRY_VERIFY_WITH_TIMEOUT((b.driver.tick(), !b.master.queuedOutcomes.isEmpty()), 60000);

        const Outcome o = b.master.queuedOutcomes.at(0);
        QCOMPARE(int(o.kind), int(Outcome::NotSent));
        QCOMPARE(o.text, text);
        QCOMPARE(o.address, 100);
        for (const QByteArray &frame : script->with([&] { return script->written; }))
            QVERIFY2(!isWrite(frame), frame.toHex().constData());
        b.master.closePort();
    }

    // The port opens again while the tick thread waits for the engine's
    // lock (any call from the window holds it for a moment): the engine
    // still sees the reopening, so the board behind the port is identified
    // before anything more is written to it.
    void reopenWhileTheTickWaitsForTheLockIsSeen()
    {
        Bench b;
        b.master.setScanWaitTicks(0);
        b.start({b.read(0, 1), b.read(1, 1)});
        std::atomic<long> tid{0};
        b.master.lock().lock();
        std::thread tick([&] {
            tid = static_cast<long>(syscall(SYS_gettid));
            b.driver.tick();
        });
        QTRY_VERIFY_WITH_TIMEOUT(tid != 0 && sleeping(tid), 60000);
        b.master.linkReopened();
        b.master.lock().unlock();
        tick.join();
        b.driver.takeTx();
        b.driver.tick(5);
        QCOMPARE(b.master.reopeningsSeen, 1);
    }

    // The master's thread ends the connection while the tick thread is
    // halfway through a step (a read has timed out and the failure is being
    // reported; the board's master reads the request under way there). The
    // end waits for the step to finish, so it never clears the request a
    // state is still using.
    void connectionEndsOnlyBetweenSteps()
    {
        Bench b;
        b.master.setScanWaitTicks(0);
        b.start({b.read(0, 1), b.read(1, 1)});
        b.master.setResponseTimeoutTicks(2);
        b.master.holdTheNextFailedStep();
        std::atomic<long> endTid{0};
        std::atomic<bool> ended{false};
        // Joined however the test ends, once the step may go on.
        JoinedThread tick;
        JoinedThread end;
        const auto goOn = qScopeGuard([&] { b.master.letTheStepGoOn(); });
        tick.thread = std::thread([&] {
            b.driver.tickUntilSent();
            b.driver.tick(5);
        });
        QTRY_VERIFY_WITH_TIMEOUT(b.master.heldInTheStep(), 60000);
        end.thread = std::thread([&] {
            endTid = static_cast<long>(syscall(SYS_gettid));
            b.master.endConnectionAsTheMasterDoes();
            ended = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(ended || (endTid != 0 && sleeping(endTid)), 60000);
        QVERIFY2(!ended, "the connection ended in the middle of a step");
        b.master.letTheStepGoOn();
        QTRY_VERIFY_WITH_TIMEOUT(ended, 60000);
        QVERIFY(!b.master.isConnected());
    }
};

QTEST_GUILESS_MAIN(TestLinkOpenings)
#include "tst_linkopenings.moc"
