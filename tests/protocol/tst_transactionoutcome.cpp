// Every transaction ends with one typed outcome beside its status text: the
// kind, the exception code, the register and the function, so that nobody
// below the window has to read the words.
#include "support/enginebench.h"
#include "support/plainmaster.h"
#include "support/registerimage.h"
#include "support/waits.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

using Bench = EngineBench<PlainMaster>;

enum Request { Read, Single, Block };

} // namespace

class TestTransactionOutcome : public QObject
{
    Q_OBJECT

private slots:
    void oneOutcomePerTransaction_data()
    {
        QTest::addColumn<int>("request");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("exceptionCode");

        QTest::newRow("read, good")
            << int(Read) << QByteArray::fromHex("010302000a3843") << int(Outcome::Ok) << 0;
        QTest::newRow("read, no reply") << int(Read) << QByteArray() << int(Outcome::Timeout) << 0;
        // The good reply again with its last byte changed from 43 to 44, so that nothing but the
        // checksum can decide the row.
        QTest::newRow("read, bad CRC")
            << int(Read) << QByteArray::fromHex("010302000a3844") << int(Outcome::Crc) << 0;
        // An exception reply carries the function with its top bit set, then the code: 03 becomes
        // 83 here, and the block write's 10 hex becomes 90 in the last row.
        QTest::newRow("read, exception 2")
            << int(Read) << withCrc(QByteArray::fromHex("018302")) << int(Outcome::Exception) << 2;
        QTest::newRow("read, exception 11")
            << int(Read) << withCrc(QByteArray::fromHex("01830b")) << int(Outcome::Exception) << 11;
        // Slave 2 answers where the good replies come from slave 1. withCrc gives the frame a
        // matching checksum, so the row must end as Mismatch and not as Crc.
        QTest::newRow("read, wrong slave")
            << int(Read) << withCrc(QByteArray::fromHex("020302000a")) << int(Outcome::Mismatch)
            << 0;
        QTest::newRow("single write, good")
            << int(Single) << QByteArray::fromHex("01060064000a4812") << int(Outcome::Ok) << 0;
        // The echo names the right register, 100 (0064), but returns 11 (000b) where the request
        // wrote 10.
        QTest::newRow("single write, wrong echo")
            << int(Single) << withCrc(QByteArray::fromHex("01060064000b")) << int(Outcome::Mismatch)
            << 0;
        QTest::newRow("block write, good")
            << int(Block) << withCrc(QByteArray::fromHex("011003ab0001")) << int(Outcome::Ok) << 0;
        QTest::newRow("block write, exception 4")
            << int(Block) << withCrc(QByteArray::fromHex("019004")) << int(Outcome::Exception) << 4;
    }

    void oneOutcomePerTransaction()
    {
        QFETCH(int, request);
        QFETCH(QByteArray, reply);
        QFETCH(int, kind);
        QFETCH(int, exceptionCode);
        Bench b;
        QSignalSpy ended(&b.master, &Modbus::transactionEnded);
        ModbusRequest *r = b.read(0, 1);
        int address = 0;
        int function = 3;
        if (request == Single) {
            r = b.single(address = 100);
            r->value = 10;
            function = 6;
        } else if (request == Block) {
            r = b.block(address = 939, ModbusRequest::Registers16);
            r->registerValues = {150};
            function = 16;
        }
        r->pending = true;
        // The row's request goes first with another read behind it, so the count of one below also
        // requires that the second has not ended when the ticking stops.
        b.start({r, b.read(5, 1)});
        QVERIFY(!b.driver.tickUntilSent().isEmpty());
        b.driver.feed(reply);
        // The budget outlasts the response time-out by five ticks, so the row with an empty reply
        // still has time to end as a Timeout.
        b.driver.tickUntilIdle(b.master.responseTimeoutTicks() + 5);

        QCOMPARE(ended.size(), 1);
        QCOMPARE(b.info.size(), 1);
        const auto outcome = ended.at(0).at(0).value<Outcome>();
        QCOMPARE(int(outcome.kind), kind);
        QCOMPARE(outcome.exceptionCode, exceptionCode);
        // Address and function are expected from the request, since a time-out has no reply to
        // take them from.
        QCOMPARE(outcome.address, address);
        QCOMPARE(ended.at(0).at(1).toInt(), function);
    }

    // The outcome reaches a receiver in another thread as the status text
    // does: the engine's thread is not the window's.
    void outcomeCrossesThreads()
    {
        Bench b;
        QThread other;
        QObject receiver;
        receiver.moveToThread(&other);
        other.start();
        QList<int> kinds;
        QMutex lock;
        // With receiver as the context the lambda runs in that object's thread, so the Outcome
        // travels there in a queued event. The lock guards kinds, which both threads use.
        QObject::connect(&b.master, &Modbus::transactionEnded, &receiver,
                         [&](const Outcome &o, int) {
                             QMutexLocker locker(&lock);
                             kinds << int(o.kind);
                         });
        b.start({b.read(0, 1)});
        QVERIFY(!b.driver.tickUntilSent().isEmpty());
        b.driver.tickUntilIdle(b.master.responseTimeoutTicks() + 5);
        // The lock is taken afresh for each poll and dropped in between, so the other thread can
        // append.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QMutexLocker locker(&lock);
                return !kinds.isEmpty();
            }(),
            Waits::EventMs);
        // Once wait() returns the other thread has ended, so kinds is read below without the lock.
        other.quit();
        other.wait();
        QCOMPARE(kinds, QList<int>{int(Outcome::Timeout)});
    }
};

QTEST_GUILESS_MAIN(TestTransactionOutcome)
#include "tst_transactionoutcome.moc"
