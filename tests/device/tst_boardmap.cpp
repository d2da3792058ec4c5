// The register map that the poll list, the board files and the pages' fields
// are made from: its values fit their blocks, the writes land where the board
// takes them, a board file keeps its values, order and ranges, and the pages
// keep the words they always used for their ranges.
#include "device/boardcatalogue.h"
#include "device/boardmap.h"
#include "device/modbusmaster.h"

#include <QtTest>

// Checks the tables of BoardMap and the catalogue without a board or a connection. The expected
// registers, positions and words are written out as literals, so a change in the map shows up here
// instead of being followed silently.
class TestBoardMap : public QObject
{
    Q_OBJECT

private slots:
    void valuesFitTheirBlocks();
    void writesLandAtTheBoardsRegisters_data();
    void writesLandAtTheBoardsRegisters();
    void boardFileValues_data();
    void boardFileValues();
    void rangeTexts_data();
    void rangeTexts();
};

// Two values on one register would decode one of them from the other's bits.
void TestBoardMap::valuesFitTheirBlocks()
{
    // The master's transaction numbers index the schedule, as the write test below does, so there
    // has to be one entry for each of them.
    QCOMPARE(BoardMap::schedule().size(), int(ModbusMaster::PollListSize));
    for (int id = 0; id < BoardMap::BlockCount; ++id) {
        const BoardMap::BlockInfo &b = BoardMap::block(BoardMap::Block(id));
        // Blocks are looked up by their number, so each must sit in the table at the place of its
        // own id.
        QCOMPARE(int(b.id), id);
        QVector<bool> used(b.registers, false);
        for (const BoardMap::Value &v : b.values) {
            // From here on registers are counted from the start of the block: a value at 904 in a
            // block at 900 has first = 4.
            const int first = v.address(b.address) - b.address;
            // Has to come before the loop: a failed check leaves the test, so used[] is never
            // indexed outside the block.
            QVERIFY2(first >= 0 && first + v.registers <= b.registers, qPrintable(v.name));
            for (int r = first; r < first + v.registers; ++r) {
                QVERIFY2(!used[r], qPrintable(v.name));
                used[r] = true;
            }
            QVERIFY2(v.lowest <= v.highest, qPrintable(v.name));
            // Apart from the Registers16 format, a value takes two registers, that is 32 bits.
            QCOMPARE(v.registers, b.format == BoardMap::Registers16 ? 1 : 2);
        }
    }
}

// The address is the first register of the block that the transaction writes, and the tab is the
// number the schedule files it under.
void TestBoardMap::writesLandAtTheBoardsRegisters_data()
{
    using M = ModbusMaster;
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("tab");
    QTest::newRow("comm settings") << int(M::CommWrite) << 900 << 4;
    // Three transactions write the access register 924, one each for tabs 5, 1 and 2. They differ
    // in the tab, so the address alone does not tell them apart.
    QTest::newRow("registration access") << int(M::RegistrationAccessWrite) << 924 << 5;
    QTest::newRow("registration") << int(M::RegistrationWrite) << 909 << 3;
    QTest::newRow("reset") << int(M::ResetCommandWrite) << 923 << 1;
    QTest::newRow("cfg") << int(M::CfgWrite) << 904 << 1;
    QTest::newRow("Vscr") << int(M::VscrWrite) << 966 << 1;
    QTest::newRow("sensitivity") << int(M::SensitivityWrite) << 939 << 1;
    QTest::newRow("settings access") << int(M::SettingsAccessWrite) << 924 << 1;
    QTest::newRow("counters") << int(M::CounterWrite) << 304 << 1;
    QTest::newRow("roll values") << int(M::RollValueWrite) << 929 << 1;
    QTest::newRow("counter modes") << int(M::CounterModeWrite) << 933 << 1;
    QTest::newRow("current offsets") << int(M::CurrentOffsetsCommandWrite) << 919 << 2;
    QTest::newRow("current references") << int(M::CurrentConstantsWrite) << 1008 << 2;
    QTest::newRow("voltage references") << int(M::VoltageConstantsWrite) << 1032 << 2;
    QTest::newRow("calibration access") << int(M::CalibrationAccessWrite) << 924 << 2;
    QTest::newRow("voltage 1 offset") << int(M::V1OffsetCommandWrite) << 920 << 2;
    QTest::newRow("voltage 3 offset") << int(M::V3OffsetCommandWrite) << 922 << 2;
}

void TestBoardMap::writesLandAtTheBoardsRegisters()
{
    QFETCH(int, index);
    QFETCH(int, address);
    QFETCH(int, tab);
    const BoardMap::Transaction &t = BoardMap::schedule().at(index);
    // Guards against an index that has slipped onto a read, whose block could well start at the
    // same register.
    QVERIFY(t.kind != BoardMap::Read);
    QCOMPARE(BoardMap::block(t.block).address, address);
    QCOMPARE(t.tab, tab);
}

// Board files written by earlier versions must still read: the values keep
// their names, registers, order and ranges.
void TestBoardMap::boardFileValues_data()
{
    using M = ModbusMaster;
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("read");
    QTest::addColumn<int>("offset");
    QTest::addColumn<quint32>("highest");
    QTest::newRow("first") << 0 << "unit ID" << 900 << int(M::CommRead) << 0 << 247u;
    // Register 904 is also the start of the cfg block, but the catalogue takes the mode from the
    // comm block, at offset 904 - 900 = 4.
    QTest::newRow("mode, from the comm block") << 4 << "mode" << 904 << int(M::CommRead) << 4 << 1u;
    QTest::newRow("running-mode flag")
        << 7 << "running-mode flag" << 907 << int(M::CfgRead) << 3 << 65535u;
    QTest::newRow("periods") << 8 << "periods" << 908 << int(M::CfgRead) << 4 << 65535u;
    // The offset counts values, not registers: the serial number fills 909 and 910, so the
    // firmware version at 911 has offset 1, not 2.
    QTest::newRow("firmware version")
        << 10 << "firmware version" << 911 << int(M::RegistrationRead) << 1 << 0xFFFFFFFFu;
    QTest::newRow("counter mode 1")
        << 16 << "counter mode 1" << 933 << int(M::CounterConfigRead) << 4 << 3u;
    // The limits apply to the raw register, so the highest is 65535 although the value is signed
    // and shown as -32768 to 32767.
    QTest::newRow("sensitivity 12, signed")
        << 31 << "sensitivity 12" << 950 << int(M::SensitivityRead) << 11 << 65535u;
    QTest::newRow("voltage offset 1")
        << 44 << "voltage offset 1" << 963 << int(M::OffsetsRead) << 12 << 65535u;
    QTest::newRow("Vscr code 1") << 47 << "Vscr code 1" << 966 << int(M::VscrRead) << 0 << 3u;
    QTest::newRow("last") << 73 << "voltage coefficient 3" << 1006 << int(M::CoefficientsRead) << 14
                          << 0xFFFFFFFFu;
}

void TestBoardMap::boardFileValues()
{
    QFETCH(int, position);
    QFETCH(QString, name);
    QFETCH(int, address);
    QFETCH(int, read);
    QFETCH(int, offset);
    QFETCH(quint32, highest);
    const QList<BoardCatalogue::Entry> &entries = BoardCatalogue::entries();
    // Pins the number of values in a board file. A file lacking one is refused, so an entry added
    // to the catalogue would shut out files already saved. It also keeps at(position) in range, up
    // to 73.
    QCOMPARE(entries.size(), 74);
    const BoardCatalogue::Entry &e = entries.at(position);
    QCOMPARE(e.name, name);
    QCOMPARE(e.address, address);
    QCOMPARE(e.readIndex, read);
    QCOMPARE(e.offset, offset);
    QCOMPARE(e.highest, highest);
}

// The texts are compared word for word. They show the range as the user types it, so the
// sensitivity appears signed here while its raw limits in the catalogue are not.
void TestBoardMap::rangeTexts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("unit ID") << "unit ID"
                             << "a whole number from 1 to 247";
    QTest::newRow("sensitivity") << "sensitivity 4"
                                 << "a whole number from -32768 to 32767";
    QTest::newRow("periods") << "periods"
                             << "a whole number from 0 to 65535";
    QTest::newRow("current reference")
        << "current reference 2"
        << "a number from -999.999999 to 999.999999, six decimals at most";
    QTest::newRow("voltage reference") << "voltage reference 1"
                                       << "a number from 0 to 1000, six decimals at most";
}

void TestBoardMap::rangeTexts()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    const BoardMap::Value *v = BoardMap::value(name);
    // An unknown name yields no value; checking first makes that a failed row instead of a crash
    // on the next line.
    QVERIFY(v != nullptr);
    QCOMPARE(v->rangeText(), text);
}

QTEST_MAIN(TestBoardMap)
#include "tst_boardmap.moc"
