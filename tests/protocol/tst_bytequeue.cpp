// The ring shared by the tick and serial threads, and the CRC that seals and
// checks every frame.
#include "protocol/bytequeue.h"
#include "protocol/crc16.h"

#include <QtTest>
#include <thread>

// The queue tests read and set head, tail, data and busy directly, so a change to the ring's
// layout has to be carried over here.
class TestByteQueue : public QObject
{
    Q_OBJECT

private slots:
    void holdsAtMost255Bytes()
    {
        ByteQueue q;
        for (int i = 0; i < 254; ++i)
            q.push(quint8(i));
        // The 255th byte fills the queue. The 0xBB pushed after it must be dropped without
        // overwriting anything, so 0xAA has to be the last byte out.
        q.push(0xAA);
        QVERIFY(q.isFull());
        q.push(0xBB);
        QCOMPARE(q.count(), quint16(255));
        // Counted by draining the queue, because count() does not go down when bytes are popped.
        int taken = 0;
        quint8 last = 0;
        while (!q.isEmpty()) {
            last = q.pop();
            ++taken;
        }
        QCOMPARE(taken, 255);
        QCOMPARE(last, quint8(0xAA));
    }

    void pushWordIsAllOrNothing()
    {
        ByteQueue q;
        for (int i = 0; i < 254; ++i)
            q.push(0);
        // One place is left and a word needs two. The unmoved tail shows that the high byte was
        // not stored on its own.
        q.pushWord(0x1234);
        QCOMPARE(q.count(), quint16(254));
        QCOMPARE(q.tail, quint8(254));
    }

    void pushWordWrapsAroundHighByteFirst()
    {
        ByteQueue q;
        q.head = 10;
        // The high byte goes to index 255, the tail wraps to 0, the low byte goes there and the
        // tail ends at 1.
        q.tail = 255;
        q.pushWord(0xABCD);
        QCOMPARE(q.data[255], quint8(0xAB));
        QCOMPARE(q.data[0], quint8(0xCD));
        QCOMPARE(q.tail, quint8(1));
    }

    void countIsPushesSinceClear()
    {
        ByteQueue q;
        for (int i = 0; i < 6; ++i)
            q.push(quint8(i));
        // Three of six bytes are taken out, yet count() stays 6; only clear() brings it back to 0.
        q.pop();
        q.pop();
        q.pop();
        QCOMPARE(q.count(), quint16(6));
        q.clear();
        QCOMPARE(q.count(), quint16(0));
        QVERIFY(q.isEmpty());
    }

    void lockExcludesTheOtherThread()
    {
        ByteQueue q;
        int shared = 0;
        auto work = [&] {
            for (int i = 0; i < 20000; ++i) {
                // Held for one pass of the loop. Without exclusion both threads could read the
                // same value of the plain int and lose an increment, leaving the sum below 40000.
                ByteQueueLocker locker(q);
                shared = shared + 1;
            }
        };
        std::thread a(work), b(work);
        a.join();
        b.join();
        QCOMPARE(shared, 40000);
        QVERIFY(!q.busy.load());
    }

    void crc_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("expected");
        QTest::newRow("read one register") << QByteArray::fromHex("010300000001") << 0x840A;
        QTest::newRow("read 24 registers") << QByteArray::fromHex("010300000018") << 0x45C0;
        QTest::newRow("write 10 to 100") << QByteArray::fromHex("01060064000a") << 0x4812;
        QTest::newRow("exception reply") << QByteArray::fromHex("018302") << 0xC0F1;
        // No bytes leave the CRC at its starting value.
        QTest::newRow("empty") << QByteArray() << 0xFFFF;
    }

    void crc()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, expected);
        QCOMPARE(int(crc16(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                           quint16(bytes.size()))),
                 expected);
    }

    // The check a receiver makes: first CRC byte times 256 plus the second.
    void receivedFrameChecks()
    {
        // The CRC covers the first five bytes; the last two give 0x38 * 256 + 0x43 = 0x3843.
        const QByteArray f = QByteArray::fromHex("010302000a3843");
        const auto *p = reinterpret_cast<const std::uint8_t *>(f.constData());
        QCOMPARE(int(p[5] * 256 + p[6]), int(crc16(p, 5)));
    }
};

QTEST_GUILESS_MAIN(TestByteQueue)
#include "tst_bytequeue.moc"
