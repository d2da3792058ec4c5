// The master engine, driven tick by tick by hand: frames on the wire, reply
// validation, timing, status texts, the online indication and queued writes.
#include "protocol/linesilence.h"
#include "support/enginebench.h"
#include "support/plainmaster.h"
#include "support/registerimage.h"
#include "support/statustexts.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {

using StatusTexts::readOk;
using StatusTexts::red;
using StatusTexts::writeOk;

QString lastText(const QSignalSpy &spy)
{
    return spy.isEmpty() ? QString() : spy.last().at(0).toString();
}

using Bench = EngineBench<PlainMaster>;

// A master whose Connect the test makes, so that its settings are turned
// into ticks as they are for a real connection.
class ConnectingMaster : public PlainMaster
{
public:
    using PollingMaster::startConnection;

    void connectWith(std::chrono::microseconds tick, int baud, unsigned long scanUs,
                     std::chrono::microseconds gap, unsigned long timeoutUs)
    {
        setTickPeriod(tick);
        baudRate = baud;
        scanRateUs = scanUs;
        extraSilence = gap;
        responseTimeoutUs = timeoutUs;
        startConnection();
    }
};

using ConnectingBench = EngineBench<ConnectingMaster>;

// The rows of the tick-period tables: the window's tick and the command
// line's, with the settings each uses.
void addTickColumns()
{
    QTest::addColumn<int>("tickUs");
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("scanRateUs");
    QTest::addColumn<int>("gapUs");
}

} // namespace

class TestMasterEngine : public QObject
{
    Q_OBJECT

private slots:
    void framesOnTheWire_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("read 24 floats from 0") << 0
                                               << QByteArray::fromHex("010300000018"
                                                                      "45c0");
        QTest::newRow("write 10 to 100") << 1
                                         << QByteArray::fromHex("01060064000a"
                                                                "4812");
        QTest::newRow("write two uint32 to 909") << 2
                                                 << withCrc(QByteArray::fromHex("0110038d000408"
                                                                                "075bcd15"
                                                                                "0e4fdd3f"));
        QTest::newRow("write two floats to 1008") << 3
                                                  << withCrc(QByteArray::fromHex("011003f0000408"
                                                                                 "40200000"
                                                                                 "43fa0000"));
        QTest::newRow("write -5 as 16 bits to 939") << 4
                                                    << withCrc(QByteArray::fromHex("011003ab000102"
                                                                                   "fffb"));
    }

    void framesOnTheWire()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, expected);
        Bench b;
        ModbusRequest *r = nullptr;
        switch (kind) {
        case 0:
            r = b.read(0, 24, ModbusRequest::Float32);
            break;
        case 1:
            r = b.single(100);
            r->value = 10;
            break;
        case 2:
            r = b.block(909, ModbusRequest::UInt32);
            r->uintValues = {123456789u, 240115007u};
            break;
        case 3:
            r = b.block(1008, ModbusRequest::Float32);
            r->floatValues = {2.5f, 500.0f};
            break;
        default:
            r = b.block(939, ModbusRequest::Registers16);
            r->registerValues = {-5};
            break;
        }
        r->pending = true;
        b.start({r});
        QCOMPARE(b.driver.tickUntilSent().toHex(), expected.toHex());
        QVERIFY(!r->onDemand || !r->pending);
    }

    void readReplyIsStoredByFormat()
    {
        Bench b;
        ModbusRequest *r = b.read(0, 24, ModbusRequest::Float32);
        b.start({r});
        RegisterImage image;
        for (int i = 0; i < 12; ++i)
            image.setFloat(2 * i, 1.5f * float(i + 1));
        b.answerOne(image);
        QCOMPARE(lastText(b.info), readOk);
        QCOMPARE(r->floatValues.size(), 12);
        QCOMPARE(r->floatValues.at(0), 1.5f);
        QCOMPARE(r->floatValues.at(11), 18.0f);
        QCOMPARE(r->registerValues.at(0), 0); // only the format's own list changes
        QVERIFY(r->pending);                  // a read stays pending
    }

    void sendsOnIdleTickScanTicksPlusOne()
    {
        Bench b;
        b.start({b.read(0, 1)});
        int ticks = 0;
        QVERIFY(!b.driver.tickUntilSent(100, &ticks).isEmpty());
        QCOMPARE(ticks, b.master.scanWaitTicks() + 1);
    }

    // With 16 time-out ticks, a reply complete by waiting tick 16, the one
    // that checks the deadline, is taken; one that comes after it is a
    // time-out.
    void replyDeadline_data()
    {
        QTest::addColumn<int>("completeInTick");
        QTest::addColumn<QString>("status");
        QTest::newRow("tick 1") << 1 << readOk;
        QTest::newRow("tick 15") << 15 << readOk;
        QTest::newRow("tick 16") << 16 << readOk;
        QTest::newRow("tick 17") << 17 << red("Response timout!");
    }

    void replyDeadline()
    {
        QFETCH(int, completeInTick);
        QFETCH(QString, status);
        Bench b;
        b.start({b.read(0, 1)});
        QVERIFY(!b.driver.tickUntilSent().isEmpty());
        const QByteArray reply = QByteArray::fromHex("010302000a3843");
        b.driver.tick(completeInTick - 1);
        b.driver.feed(reply.left(3));
        QVERIFY(b.info.isEmpty());
        b.driver.feed(reply.mid(3));
        b.driver.tick();
        b.driver.tickUntilIdle();
        QCOMPARE(lastText(b.info), status);
    }

    // A link thread held up on a loaded machine puts the request on the line
    // ticks after the tick that sealed it: the reply's time-out runs from
    // then, or a late reply would have less time than the time-out allows
    // and the guard after it would end early.
    void timeoutRunsFromWhenTheRequestLeft_data()
    {
        QTest::addColumn<int>("heldTicks");
        QTest::addColumn<int>("completeInTick");
        QTest::addColumn<QString>("status");
        QTest::newRow("sent at once, reply in tick 2") << 0 << 2 << readOk;
        QTest::newRow("held 6 ticks, reply in tick 3") << 6 << 3 << readOk;
        QTest::newRow("held 6 ticks, reply in tick 4") << 6 << 4 << red("Response timout!");
    }

    void timeoutRunsFromWhenTheRequestLeft()
    {
        QFETCH(int, heldTicks);
        QFETCH(int, completeInTick);
        QFETCH(QString, status);
        Bench b;
        b.master.setResponseTimeoutTicks(3);
        b.master.setResponseSpan(std::chrono::microseconds(3 * FSM::TickMicroseconds));
        b.start({b.read(0, 1)});
        for (int i = 0; i < 100 && !b.master.hasSealedFrame(); ++i)
            b.driver.tick();
        b.driver.tick(heldTicks);
        QVERIFY(b.info.isEmpty());
        QVERIFY(!b.driver.takeTx().isEmpty());
        b.driver.tick(completeInTick - 1);
        QVERIFY(b.info.isEmpty());
        b.driver.feed(QByteArray::fromHex("010302000a3843"));
        b.driver.tick();
        b.driver.tickUntilIdle();
        QCOMPARE(lastText(b.info), status);
    }

    // The tick thread slept far past the reply's deadline on a loaded
    // machine while the link thread took the reply in: the first tick after
    // waking takes what is complete instead of declaring a time-out. What
    // has not come whole by then has run out its time.
    void replyThatCameWhileTheTickThreadSleptIsTaken_data()
    {
        QTest::addColumn<QByteArray>("arrived");
        QTest::addColumn<QString>("status");
        const QByteArray reply = QByteArray::fromHex("010302000a3843");
        QTest::newRow("whole reply") << reply << readOk;
        QTest::newRow("half a reply") << reply.left(3) << red("Response timout!");
        QTest::newRow("nothing") << QByteArray() << red("Response timout!");
    }

    void replyThatCameWhileTheTickThreadSleptIsTaken()
    {
        QFETCH(QByteArray, arrived);
        QFETCH(QString, status);
        Bench b;
        const auto span = std::chrono::microseconds(3 * FSM::TickMicroseconds);
        b.master.setResponseTimeoutTicks(3);
        b.master.setResponseSpan(span);
        b.start({b.read(0, 1)});
        QVERIFY(!b.driver.tickUntilSent().isEmpty());
        b.driver.holdUp(10 * span, arrived);
        QVERIFY(b.info.isEmpty());
        b.driver.tick();
        b.driver.tickUntilIdle();
        QCOMPARE(lastText(b.info), status);
    }

    void errorTexts_data()
    {
        QTest::addColumn<int>("request"); // 0 read of one register, 1 single write, 2 block write
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("timeouts");

        const char *texts[] = {"",
                               "Illegal function!",
                               "Illegal data address!",
                               "Illegal data value!",
                               "Slave device failure!",
                               "Acknowledge!",
                               "Slave device busy!",
                               "Unknown ERROR!",
                               "Memory parity error!",
                               "Unknown ERROR!",
                               "Gateway path unavailable!",
                               "Gateway target device failed to respond!"};
        for (int code = 1; code <= 11; ++code)
            QTest::addRow("exception %d", code)
                << 0 << withCrc(QByteArray::fromHex("0183") + char(code)) << red(texts[code]) << 0;
        QTest::newRow("exception 12")
            << 0 << withCrc(QByteArray::fromHex("01830c")) << red("Unknown ERROR!") << 0;
        QTest::newRow("exception 100")
            << 0 << withCrc(QByteArray::fromHex("018364")) << red("Error in CRC!") << 0;
        QTest::newRow("exception 0")
            << 0 << withCrc(QByteArray::fromHex("018300")) << red("Response timout!") << 1;
        QTest::newRow("exception, bad CRC")
            << 0 << QByteArray::fromHex("018302c0f2") << red("Error in CRC!") << 0;
        QTest::newRow("exception of another function")
            << 0 << withCrc(QByteArray::fromHex("019002")) << red("Response timout!") << 1;
        QTest::newRow("read, bad CRC")
            << 0 << QByteArray::fromHex("010302000a3844") << red("Error in CRC!") << 0;
        QTest::newRow("wrong slave")
            << 0 << withCrc(QByteArray::fromHex("020302000a")) << red("Response timout!") << 1;
        QTest::newRow("wrong function")
            << 0 << withCrc(QByteArray::fromHex("010402000a")) << red("Response timout!") << 1;
        QTest::newRow("wrong byte count")
            << 0 << withCrc(QByteArray::fromHex("010303000a")) << red("Response timout!") << 1;
        QTest::newRow("one byte too many")
            << 0 << QByteArray::fromHex("010302000a384300") << red("Response timout!") << 1;
        QTest::newRow("no reply") << 0 << QByteArray() << red("Response timout!") << 1;
        QTest::newRow("write, wrong address echo")
            << 1 << withCrc(QByteArray::fromHex("01060065000a")) << red("Response timout!") << 1;
        QTest::newRow("write, wrong value echo")
            << 1 << withCrc(QByteArray::fromHex("01060064000b")) << red("Response timout!") << 1;
        QTest::newRow("write, bad CRC")
            << 1 << QByteArray::fromHex("01060064000a4813") << red("Error in CRC!") << 0;
        QTest::newRow("block write, wrong count echo")
            << 2 << withCrc(QByteArray::fromHex("011003ab0002")) << red("Response timout!") << 1;
        QTest::newRow("block write, good")
            << 2 << withCrc(QByteArray::fromHex("011003ab0001")) << writeOk << 0;
        QTest::newRow("single write, good")
            << 1 << QByteArray::fromHex("01060064000a4812") << writeOk << 0;
    }

    void errorTexts()
    {
        QFETCH(int, request);
        QFETCH(QByteArray, reply);
        QFETCH(QString, status);
        QFETCH(int, timeouts);
        Bench b;
        ModbusRequest *r = b.read(0, 1);
        if (request == 1) {
            r = b.single(100);
            r->value = 10;
        } else if (request == 2) {
            r = b.block(939, ModbusRequest::Registers16);
            r->registerValues = {150};
        }
        r->pending = true;
        b.start({r, b.read(5, 1)});
        QVERIFY(!b.driver.tickUntilSent().isEmpty());
        b.driver.feed(reply);
        b.driver.tickUntilIdle(b.master.responseTimeoutTicks() + 5);
        QCOMPARE(lastText(b.info), status);
        QCOMPARE(b.master.countedTimeouts(), timeouts);
        QCOMPARE(b.master.pollPosition(), 1);
        if (request == 0)
            QCOMPARE(r->registerValues.at(0), status == readOk ? 10 : 0);
    }

    void offlineAfterPassWithSixTimeouts()
    {
        Bench b;
        b.startSixQuickReads();
        for (int i = 0; i < 6; ++i)
            b.timeOutOne();
        b.driver.tick(); // the next idle entry closes the pass
        QCOMPARE(b.online.size(), 1);
        QCOMPARE(b.online.last().at(0).toBool(), false);
    }

    void onlineAtOnceAfterAGoodReplyAndAfterPassWithFiveTimeouts()
    {
        Bench b;
        b.startSixQuickReads();
        RegisterImage image;
        b.answerOne(image);
        QCOMPARE(b.online.size(), 1); // at once, not at the end of the pass
        QCOMPARE(b.online.last().at(0).toBool(), true);
        for (int i = 0; i < 5; ++i)
            b.timeOutOne();
        b.driver.tick();
        QCOMPARE(b.online.size(), 2);
        QCOMPARE(b.online.last().at(0).toBool(), true);
    }

    // What became of a queued write, by the reply that came: the kind a
    // caller decides on (was it carried out, refused, or left open?), not
    // the words shown.
    void queuedWriteOutcomes_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("exceptionCode");
        QTest::addColumn<bool>("unanswered");
        const QByteArray echo = QByteArray::fromHex("01060397004d");
        QTest::newRow("echo") << withCrc(echo) << int(Outcome::Ok) << 0 << false;
        QTest::newRow("no reply") << QByteArray() << int(Outcome::Timeout) << 0 << true;
        QTest::newRow("exception 3")
            << withCrc(QByteArray::fromHex("018603")) << int(Outcome::Exception) << 3 << false;
        QTest::newRow("exception with a spoiled CRC")
            << QByteArray::fromHex("0186030000") << int(Outcome::Crc) << 0 << true;
        QTest::newRow("echo with a spoiled CRC")
            << echo + QByteArray::fromHex("0000") << int(Outcome::Crc) << 0 << true;
        QTest::newRow("reply of another slave")
            << withCrc(QByteArray::fromHex("02060397004d")) << int(Outcome::Mismatch) << 0 << true;
        QTest::newRow("echo of another register")
            << withCrc(QByteArray::fromHex("01060398004d")) << int(Outcome::Mismatch) << 0 << true;
    }

    void queuedWriteOutcomes()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, kind);
        QFETCH(int, exceptionCode);
        QFETCH(bool, unanswered);
        Bench b;
        b.master.setResponseTimeoutTicks(3);
        ModbusRequest *w = b.single(919);
        b.master.queueWrite({0, 77});
        b.start({w, b.read(0, 1)});
        QVERIFY(!b.driver.tickUntilSent().isEmpty());
        if (!reply.isEmpty())
            b.driver.feed(reply);
        b.driver.tickUntilIdle(20);
        QCOMPARE(b.master.queuedOutcomes.size(), 1);
        const Outcome &o = b.master.queuedOutcomes.at(0);
        QCOMPARE(int(o.kind), kind);
        QCOMPARE(o.exceptionCode, exceptionCode);
        QCOMPARE(o.unanswered(), unanswered);
        QCOMPARE(o.address, 919);
        QCOMPARE(o.text.isEmpty(), o.ok());
    }

    // A queued write is part of a sequence the user started: it goes out
    // next even when its entry belongs to another tab.
    void queuedWriteGoesOutWhateverTheTab()
    {
        Bench b;
        ModbusRequest *w = b.single(919, 2);
        b.master.queueWrite({0, 77});
        b.start({w, b.read(0, 1)}, 0);
        const QByteArray frame = b.driver.tickUntilSent();
        QCOMPARE(frame.toHex(), withCrc(QByteArray::fromHex("01060397004d")).toHex());
        QVERIFY(!w->pending);
    }

    // The wire dump is off by default; switched on, it shows each frame sent
    // and received, in hex, with its time.
    void wireDumpShowsEveryFrame()
    {
        static QStringList wire;
        wire.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &context, const QString &message) {
                if (qstrcmp(context.category, "qx57rv.wire") == 0)
                    wire << message;
            });
        const QString reply = withCrc(QByteArray::fromHex("0103020007")).toHex(' ').toUpper();
        for (bool on : {false, true}) {
            QLoggingCategory::setFilterRules(on ? "qx57rv.wire.debug=true" : "");
            Bench b;
            b.start({b.read(0, 1)});
            QVERIFY(!b.driver.tickUntilSent().isEmpty());
            b.driver.feed(withCrc(QByteArray::fromHex("0103020007")));
            b.driver.tickUntilIdle();
            if (!on) {
                QCOMPARE(wire, QStringList());
                continue;
            }
            QCOMPARE(wire.size(), 2);
            const QRegularExpression time("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d ");
            QVERIFY2(wire[0].contains(time) && wire[0].endsWith("TX 01 03 00 00 00 01 84 0A"),
                     qPrintable(wire[0]));
            QVERIFY2(wire[1].contains(time) && wire[1].endsWith("RX " + reply),
                     qPrintable(wire[1]));
        }
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(previous);
    }

    void jumpContinuesTheCycleAtTheMarkedEntry()
    {
        Bench b;
        ModbusRequest *w = b.block(939, ModbusRequest::Registers16);
        b.start({b.read(0, 1), b.read(1, 1), w, b.read(3, 1)});
        RegisterImage image;
        const QByteArray first = b.driver.tickUntilSent();
        w->registerValues = {150};
        w->pending = true;
        b.master.jumpTo(2); // staged while the first read is under way
        b.driver.feed(image.answer(first));
        b.driver.tickUntilIdle();
        const QList<QByteArray> frames = b.driver.serve(image, 2);
        QCOMPARE(quint8(frames.at(0).at(1)), quint8(16));
        QCOMPARE(frames.at(1).toHex(), withCrc(QByteArray::fromHex("010300030001")).toHex());
    }

    void writeThatIsNotPendingIsSkipped()
    {
        Bench b;
        b.start({b.single(924), b.read(7, 1)});
        const QByteArray frame = b.driver.tickUntilSent();
        QCOMPARE(frame.toHex(), withCrc(QByteArray::fromHex("010300070001")).toHex());
    }

    // Bytes beyond the 256-byte reply buffer are dropped, not written past it.
    void floodOfBytesEndsAsTimeout()
    {
        Bench b;
        b.start({b.read(0, 1)});
        QVERIFY(!b.driver.tickUntilSent().isEmpty());
        for (int round = 0; round < 3; ++round) {
            b.driver.feed(QByteArray(200, char(0x01)));
            b.driver.tick();
        }
        QCOMPARE(b.master.replyLength(), int(Protocol::FrameSize));
        b.driver.tickUntilIdle();
        QCOMPARE(lastText(b.info), red("Response timout!"));
    }

    // A time-out shorter than one tick gives 0 ticks; it must still end.
    void zeroTimeoutTicksStillTimesOut()
    {
        Bench b;
        b.master.setResponseTimeoutTicks(0);
        b.start({b.read(0, 1)});
        QVERIFY(!b.driver.tickUntilSent().isEmpty());
        b.driver.tick(3);
        QCOMPARE(lastText(b.info), red("Response timout!"));
    }

    // Settings in microseconds become ticks of the machine's own period: the
    // scan wait whole ticks, never shorter than the line's silence after a
    // reply; the time-out rounded up, so that it lasts its milliseconds at
    // any tick.
    void settingsBecomeTicksOfTheMachinesPeriod_data()
    {
        addTickColumns();
        QTest::addColumn<int>("timeoutUs");
        QTest::addColumn<int>("scanTicks");
        QTest::addColumn<int>("timeoutTicks");
        QTest::newRow("window, defaults") << 30516 << 19200 << 200000 << 0 << 500000 << 6 << 17;
        QTest::newRow("window, no scan wait at 9600")
            << 30516 << 9600 << 0 << 0 << 300000 << 0 << 10;
        QTest::newRow("0.5 ms, 19200") << 500 << 19200 << 0 << 0 << 300000 << 3 << 600;
        QTest::newRow("0.5 ms, 57600") << 500 << 57600 << 0 << 0 << 300000 << 2 << 600;
        QTest::newRow("0.5 ms, 57600, 5 ms gap")
            << 500 << 57600 << 0 << 5000 << 300000 << 12 << 600;
        QTest::newRow("0.5 ms, scan wait longer than the silence")
            << 500 << 57600 << 40000 << 0 << 300000 << 80 << 600;
        QTest::newRow("1 ms, 9600") << 1000 << 9600 << 0 << 0 << 300000 << 3 << 300;
        QTest::newRow("0.7 ms, time-out not a whole number of ticks")
            << 700 << 38400 << 0 << 0 << 300000 << 1 << 429;
    }

    void settingsBecomeTicksOfTheMachinesPeriod()
    {
        QFETCH(int, tickUs);
        QFETCH(int, baud);
        QFETCH(int, scanRateUs);
        QFETCH(int, gapUs);
        QFETCH(int, timeoutUs);
        QFETCH(int, scanTicks);
        QFETCH(int, timeoutTicks);
        ConnectingMaster m;
        m.connectWith(std::chrono::microseconds(tickUs), baud, scanRateUs,
                      std::chrono::microseconds(gapUs), timeoutUs);
        QCOMPARE(m.scanWaitTicks(), scanTicks);
        QCOMPARE(m.responseTimeoutTicks(), timeoutTicks);
        QVERIFY(qint64(m.responseTimeoutTicks()) * tickUs >= timeoutUs);
    }

    // From the tick that finds a reply complete to the tick that sends the
    // next request, the line has been quiet at least its silence (plus the
    // gap asked for): a board must see the end of one frame before the next.
    void nextRequestWaitsTheLinesSilence_data()
    {
        addTickColumns();
        QTest::addColumn<int>("quietTicks");
        QTest::newRow("window, scan wait") << 30516 << 19200 << 200000 << 0 << 8;
        QTest::newRow("window, no scan wait at 9600") << 30516 << 9600 << 0 << 0 << 2;
        QTest::newRow("0.5 ms, 19200") << 500 << 19200 << 0 << 0 << 5;
        QTest::newRow("0.5 ms, 57600") << 500 << 57600 << 0 << 0 << 4;
        QTest::newRow("0.5 ms, 57600, 1 ms gap") << 500 << 57600 << 0 << 1000 << 6;
        QTest::newRow("1 ms, 9600") << 1000 << 9600 << 0 << 0 << 5;
    }

    void nextRequestWaitsTheLinesSilence()
    {
        QFETCH(int, tickUs);
        QFETCH(int, baud);
        QFETCH(int, scanRateUs);
        QFETCH(int, gapUs);
        QFETCH(int, quietTicks);
        ConnectingBench b;
        b.master.connectWith(std::chrono::microseconds(tickUs), baud, scanRateUs,
                             std::chrono::microseconds(gapUs), 300000);
        b.start({b.read(0, 1), b.read(1, 1)});
        RegisterImage image;
        b.driver.feed(image.answer(b.driver.tickUntilSent()));
        int ticks = 0;
        QVERIFY(!b.driver.tickUntilSent(2000, &ticks).isEmpty());
        QCOMPARE(ticks - 1, quietTicks);
        const auto silence =
            LineSilence::between(unsigned(baud)) + std::chrono::microseconds(gapUs);
        QVERIFY2((ticks - 1) * std::chrono::microseconds(tickUs) >= silence,
                 qPrintable(QStringLiteral("%1 ticks").arg(ticks - 1)));
        QCOMPARE(lastText(b.info), readOk);
    }

    // A reply that comes after its time-out restarts the guard time, and the
    // next request goes out only once the line has been quiet a whole
    // time-out: in milliseconds, whatever the tick; its own answer is then
    // the one taken.
    void lateReplyGuardLastsItsMillisecondsAtAnyTick_data()
    {
        QTest::addColumn<int>("tickUs");
        QTest::newRow("window") << 30516;
        QTest::newRow("0.5 ms") << 500;
        QTest::newRow("1 ms") << 1000;
        QTest::newRow("0.7 ms") << 700;
    }

    void lateReplyGuardLastsItsMillisecondsAtAnyTick()
    {
        QFETCH(int, tickUs);
        const std::chrono::microseconds tick(tickUs);
        const std::chrono::milliseconds timeout(300);
        ConnectingBench b;
        ModbusRequest *second = b.read(1, 1);
        b.master.connectWith(tick, 57600, 0, {}, 300000);
        b.start({b.read(0, 1), second});
        QVERIFY(!b.driver.tickUntilSent().isEmpty());
        int waited = 0;
        while (lastText(b.info) != red("Response timout!") && waited < 100000) {
            b.driver.tick();
            ++waited;
        }
        QVERIFY2(waited * tick >= timeout, qPrintable(QString::number(waited)));
        b.driver.feed(withCrc(QByteArray::fromHex("0103020063"))); // the first one's, late
        int quiet = 0;
        const QByteArray request = b.driver.tickUntilSent(100000, &quiet);
        QCOMPARE(request.toHex(), withCrc(QByteArray::fromHex("010300010001")).toHex());
        QVERIFY2(quiet * tick >= timeout, qPrintable(QString::number(quiet)));
        RegisterImage image;
        image.registers[1] = 7;
        b.driver.feed(image.answer(request));
        b.driver.tickUntilIdle();
        QCOMPARE(lastText(b.info), readOk);
        QCOMPARE(second->registerValues.at(0), 7);
    }

    // A late answer to an earlier request must never be taken for the
    // answer to the next one, even when it has the right length.
    void staleBytesAreDiscardedWhenTheNextFrameIsBuilt()
    {
        Bench b;
        ModbusRequest *first = b.read(0, 1);
        ModbusRequest *second = b.read(1, 1);
        b.master.setResponseTimeoutTicks(3);
        b.start({first, second});
        b.timeOutOne();
        b.driver.feed(withCrc(QByteArray::fromHex("0103020063"))); // late answer to the first
        QVERIFY(!b.driver.tickUntilSent().isEmpty());
        b.driver.tickUntilIdle();
        QCOMPARE(second->registerValues.at(0), 0);
        QCOMPARE(lastText(b.info), red("Response timout!"));
    }

    void noiseBeforeTheRequestDoesNotSpoilTheReply()
    {
        Bench b;
        ModbusRequest *r = b.read(0, 1);
        b.start({r});
        b.driver.feed(QByteArray::fromHex("00ff13"));
        QVERIFY(!b.driver.tickUntilSent().isEmpty());
        b.driver.feed(QByteArray::fromHex("010302000a3843"));
        b.driver.tickUntilIdle();
        QCOMPARE(lastText(b.info), readOk);
        QCOMPARE(r->registerValues.at(0), 10);
    }

    // The adapter comes back while a request is out: a read went to the lost
    // port and is sent again at once; a write may have reached the board
    // before the port went, so it is never repeated and runs out its time.
    void requestUnderWayWhenThePortComesBack_data()
    {
        QTest::addColumn<bool>("write");
        QTest::addColumn<QString>("nextFrame");
        QTest::addColumn<QString>("status");
        QTest::newRow("read") << false << "010300000001840a" << QString();
        QTest::newRow("write") << true << "010300050001940b" << red("Response timout!");
    }

    void requestUnderWayWhenThePortComesBack()
    {
        QFETCH(bool, write);
        QFETCH(QString, nextFrame);
        QFETCH(QString, status);
        Bench b;
        ModbusRequest *first = b.read(0, 1);
        if (write) {
            first = b.single(100);
            first->pending = true;
        }
        b.start({first, b.read(5, 1)});
        QVERIFY(!b.driver.tickUntilSent().isEmpty());
        b.driver.tick(2);
        b.master.linkReopened();
        int ticks = 0;
        const QByteArray next = b.driver.tickUntilSent(400, &ticks);
        QCOMPARE(next.toHex(), nextFrame.toLatin1());
        QCOMPARE(lastText(b.info), status);
        if (!write)
            QVERIFY2(ticks <= 3, qPrintable(QString::number(ticks)));
    }

    // After a time-out the next request waits for a quiet line; a port that
    // has just been opened again carries nothing late, so polling restarts
    // on the next tick.
    void portThatCameBackSkipsTheWaitBeforeTheNextRequest()
    {
        Bench b;
        b.master.setResponseTimeoutTicks(10);
        b.start({b.read(0, 1), b.read(1, 1)});
        b.timeOutOne();
        b.master.linkReopened();
        int ticks = 0;
        QVERIFY(!b.driver.tickUntilSent(400, &ticks).isEmpty());
        QCOMPARE(ticks, 1);
    }

    void notConnectedDoesNothing()
    {
        Bench b;
        b.start({b.read(0, 1)});
        b.master.markConnected(false);
        b.driver.tick(50);
        QVERIFY(!b.master.hasSealedFrame());
        QVERIFY(b.info.isEmpty());
        QVERIFY(b.online.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestMasterEngine)
#include "tst_masterengine.moc"
