// The silence a Modbus RTU line needs between frames, by baud rate.
#include "protocol/linesilence.h"

#include <QtTest>

class TestLineSilence : public QObject
{
    Q_OBJECT

private slots:
    // 3.5 characters of 11 bits, rounded up to the microsecond; 1.75 ms
    // above 19200 baud, where 3.5 characters would be shorter.
    void silenceByBaudRate_data()
    {
        QTest::addColumn<unsigned>("baud");
        QTest::addColumn<qint64>("microseconds");
        QTest::newRow("1200") << 1200u << qint64(32084);
        QTest::newRow("9600") << 9600u << qint64(4011);
        QTest::newRow("19200") << 19200u << qint64(2006);
        QTest::newRow("38400: 1003 us of characters") << 38400u << qint64(1750);
        QTest::newRow("57600") << 57600u << qint64(1750);
        QTest::newRow("115200") << 115200u << qint64(1750);
        QTest::newRow("rate not known") << 0u << qint64(1750);
    }

    void silenceByBaudRate()
    {
        QFETCH(unsigned, baud);
        QFETCH(qint64, microseconds);
        QCOMPARE(qint64(LineSilence::between(baud).count()), microseconds);
    }
};

QTEST_GUILESS_MAIN(TestLineSilence)
#include "tst_linesilence.moc"
