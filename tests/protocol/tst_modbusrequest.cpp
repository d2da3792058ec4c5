/*
 * Checks how the constructors of ModbusRequest set up reads and writes, and how a block write
 * derives its register count. Reads must arrive with their value lists already sized and be
 * pending; writes must start with an empty register list, wait on demand and not be pending. The
 * data-driven slots take their rows from the _data slot of the same name, which Qt Test runs
 * first.
 */
#include "protocol/modbusrequest.h"

#include <QtTest>

class TestModbusRequest : public QObject
{
    Q_OBJECT

private slots:
    void readListsSizedByFormat_data()
    {
        QTest::addColumn<unsigned>("count");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("registers");
        QTest::addColumn<int>("pairs");
        QTest::newRow("24 as floats") << 24u << int(ModbusRequest::Float32) << 24 << 12;
        QTest::newRow("one register") << 1u << int(ModbusRequest::Registers16) << 1 << 0;
        QTest::newRow("6 as uint32") << 6u << int(ModbusRequest::UInt32) << 6 << 3;
        // An odd register is left without a pair: 15 / 2 rounds down to 7.
        QTest::newRow("odd count") << 15u << int(ModbusRequest::Registers16) << 15 << 7;
    }

    void readListsSizedByFormat()
    {
        QFETCH(unsigned, count);
        QFETCH(int, format);
        QFETCH(int, registers);
        QFETCH(int, pairs);
        ModbusRequest r(ModbusRequest::ReadHoldingRegisters, 1, 0, count, format, 0);
        QCOMPARE(r.registerValues.size(), registers);
        // Both 32-bit lists get the same size whatever the format, since each value spans two
        // registers.
        QCOMPARE(r.floatValues.size(), pairs);
        QCOMPARE(r.uintValues.size(), pairs);
        QVERIFY(r.pending);
        QVERIFY(!r.onDemand);
    }

    void writesStartNotPendingAndOnDemand()
    {
        ModbusRequest single(ModbusRequest::WriteSingleRegister, 3, 924, 5);
        // A block write takes its format before the tab, while the single write above has no
        // format argument.
        ModbusRequest block(ModbusRequest::WriteMultipleRegisters, 3, 909, ModbusRequest::UInt32,
                            3);
        for (ModbusRequest *r : {&single, &block}) {
            QVERIFY(!r->pending);
            QVERIFY(r->onDemand);
            QCOMPARE(r->slaveId, 3);
            QVERIFY(r->registerValues.isEmpty());
        }
        QCOMPARE(block.writeFormat, int(ModbusRequest::UInt32));
        QCOMPARE(single.tabIndex, 5);
    }

    void blockWriteRegisterCountFollowsItsList_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("expected");
        QTest::newRow("registers16") << int(ModbusRequest::Registers16) << 3;
        QTest::newRow("float32") << int(ModbusRequest::Float32) << 4;
        QTest::newRow("uint32") << int(ModbusRequest::UInt32) << 2;
    }

    void blockWriteRegisterCountFollowsItsList()
    {
        QFETCH(int, format);
        QFETCH(int, expected);
        ModbusRequest r(ModbusRequest::WriteMultipleRegisters, 1, 0, format, 1);
        // The lists differ in length so that counting the wrong one shows: 3 registers, 2 floats *
        // 2 = 4, 1 uint * 2 = 2.
        r.registerValues = {1, 2, 3};
        r.floatValues = {1.0f, 2.0f};
        r.uintValues = {7u};
        QCOMPARE(r.writeRegisterCount(), expected);
    }
};

QTEST_GUILESS_MAIN(TestModbusRequest)
#include "tst_modbusrequest.moc"
