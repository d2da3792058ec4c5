// Calibration commands on the wire: reference values as Float32 block
// writes, offset commands as guarded sequences, all on the Calibration tab.
#include "boardcodes.h"
#include "device/modbusmaster.h"
#include "support/debuglog.h"
#include "support/enginedriver.h"
#include "support/registerimage.h"
#include "support/statustexts.h"
#include "support/tabfixture.h"
#include "support/wireframes.h"

#include <QLocale>
#include <QSignalSpy>
#include <QtTest>

namespace {

using StatusTexts::restartMessage;
using StatusTexts::writeOk;

// Unit 01, function 03, start address 0x0000, count 0x0018 = 24 registers, then the CRC 45C0. The
// tests below expect it as the first frame after connecting on this tab.
const QString read25 = QStringLiteral("01030000001845C0"); // 0, 24
// Address 0x03B7 = 951, count 0x000F = 15. This read follows read25, and offsetCommands expects it
// ahead of the sequence it has just queued.
const QString read26 = QStringLiteral("010303B7000FB5AC"); // 951, 15

// A master on the Calibration tab, connected.
struct CalibrationTabFixture : TabFixture
{
    CalibrationTabFixture() : TabFixture(ModbusMaster::CalibrationTab) {}
};

} // namespace

// Each test builds its own master, so staged values don't carry over between tests or data rows.
// The default QLocale is process-wide, though, which is why initTestCase sets it and cleanup puts
// it back.
class TestCalibration : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void coefficientCommands_data();
    void coefficientCommands();
    void unusableReferencesAreRefused_data();
    void unusableReferencesAreRefused();
    void offsetCommands_data();
    void offsetCommands();
    void calcV3CoefLogsBeforeSending();
    void referenceValuesUseTheDefaultLocale();
};

void TestCalibration::initTestCase()
{
    // The data rows spell numbers with a decimal point ("2.5"), and the set-slots parse with the
    // default locale, so the machine's own locale must not decide the result.
    QLocale::setDefault(QLocale::c());
    // Checks the frame helper against a literal frame first: 0x0064 is 100, 0x000A is 10.
    // offsetCommands builds its expected frames with the same helper, so an error in it could
    // otherwise go unnoticed there.
    QCOMPARE(WireFrames::hex(WireFrames::singleWrite(100, 10)), QStringLiteral("01060064000A4812"));
}

void TestCalibration::cleanup()
{
    // Qt Test runs this after every test function and data row, failed ones included, so the
    // German locale set by the last test can't leak into another.
    QLocale::setDefault(QLocale::c());
}

void TestCalibration::coefficientCommands_data()
{
    // Edits are "slot=text" pairs applied in order; frames holds one expected block write per
    // command, in the same order.
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QStringList>("frames");

    // Each reference takes two registers, high word first: sensor 5 starts at 1008 + 2 * 4 = 1016
    // (0x03F8), and 2.5 is 0x40200000.
    const QString i5 = QStringLiteral("011003F800020440200000FDB7"); // 1016: 2.5
    // 1008, 24 registers: sensor 5 holds 2.5, the others 1.0.
    const QString one = QStringLiteral("3F800000");
    // 0x18 registers make 0x30 = 48 data bytes, or twelve floats: four ones, 2.5 and seven ones.
    const QString allCurrents = QStringLiteral("011003F0001830") + one.repeated(4) +
                                QStringLiteral("40200000") + one.repeated(7) +
                                QStringLiteral("4C60");
    QStringList allSensorsOne;
    for (int n = 1; n <= 12; ++n)
        allSensorsOne << QStringLiteral("setICal_%1=1").arg(n);
    // The voltages follow the currents directly: 1008 + 24 = 1032 (0x0408). Six registers carry 12
    // bytes, with 0x43FA0000 for 500.0 and 0x41C00000 for 24.0.
    const QString allVoltages = // 1032: 500.0, 500.0, 24.0
        QStringLiteral("0110040800060C43FA000043FA000041C00000621A");

    QTest::newRow("sensor 5 alone: 0x4020 0x0000 in 1016-1017")
        << QStringList{"setICal_5=2.5"} << QStringList{"calcI5Coef"} << QStringList{i5};
    // Sensor 5 is set to 1 and then to 2.5, so the later edit must win. The other eleven need a
    // value as well, because calcCurrentCoefs is refused while one is missing.
    QTest::newRow("sensor 5, then all currents from 1008")
        << allSensorsOne + QStringList{"setICal_5=2.5"}
        << QStringList{"calcI5Coef", "calcCurrentCoefs"} << QStringList{i5, allCurrents};
    // The last current sits at 1008 + 2 * 11 = 1030 (0x0406). A negative reference is accepted;
    // only unusable text and zero are refused.
    QTest::newRow("sensor 12 negative")
        << QStringList{"setICal_12=-1.25"} << QStringList{"calcI12Coef"}
        << QStringList{"01100406000204BFA0000064B3"};
    QTest::newRow("all voltages, defaults")
        << QStringList{} << QStringList{"calcVoltageCoefs"} << QStringList{allVoltages};
    QTest::newRow("voltage 2, then all voltages from 1032")
        << QStringList{} << QStringList{"calcV2Coef", "calcVoltageCoefs"}
        << QStringList{"0110040A00020443FA000074A5", allVoltages};
    QTest::newRow("voltage 3") << QStringList{"setVCal_3=230.5"} << QStringList{"calcV3Coef"}
                               << QStringList{"0110040C000204436680005561"};
}

void TestCalibration::coefficientCommands()
{
    QFETCH(QStringList, edits);
    QFETCH(QStringList, commands);
    QFETCH(QStringList, frames);

    CalibrationTabFixture f;
    QCOMPARE(f.serve(1), QStringList{read25});
    applyEdits(f.master, edits);
    QStringList sent;
    for (const QString &command : commands) {
        // Slots are called by name, and invokeMethod returns false for an unknown one, so a
        // misspelt row fails here.
        QVERIFY(QMetaObject::invokeMethod(&f.master, command.toLatin1().constData()));
        sent.append(f.nextBlockWrite());
        // Checked inside the loop, so each command's write is acknowledged before the next command
        // is issued.
        QCOMPARE(f.info.last().at(0).toString(), writeOk);
    }
    QCOMPARE(sent, frames);
    QCOMPARE(f.message.count(), 0);
}

void TestCalibration::unusableReferencesAreRefused_data()
{
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("named");

    QTest::newRow("unreadable") << QStringList{"setICal_1=abc"} << QByteArray("calcI1Coef")
                                << "sensor 1";
    // The earlier 2 must not survive the emptying: a cleared field is refused, not sent with its
    // last good value.
    QTest::newRow("emptied") << QStringList{"setICal_4=2", "setICal_4="} << QByteArray("calcI4Coef")
                             << "sensor 4";
    QTest::newRow("a lone minus") << QStringList{"setICal_7=-"} << QByteArray("calcI7Coef")
                                  << "sensor 7";
    QTest::newRow("zero") << QStringList{"setICal_2=0"} << QByteArray("calcI2Coef") << "sensor 2";
    QTest::newRow("never typed") << QStringList{} << QByteArray("calcI12Coef") << "sensor 12";
    // One missing sensor refuses the whole block; the eleven usable values are not written without
    // it.
    QTest::newRow("all currents, one never typed")
        << QStringList{"setICal_1=1", "setICal_2=1",  "setICal_3=1", "setICal_4=1",
                       "setICal_5=1", "setICal_6=1",  "setICal_7=1", "setICal_8=1",
                       "setICal_9=1", "setICal_10=1", "setICal_11=1"}
        << QByteArray("calcCurrentCoefs") << "sensor 12";
    // Voltages start with defaults, but clearing the field doesn't bring 24 back.
    QTest::newRow("voltage 3 emptied")
        << QStringList{"setVCal_3="} << QByteArray("calcV3Coef") << "voltage 3";
}

// A reference the user did not type as a usable number never reaches the
// board (a zero reference makes its coefficient zero): nothing is written
// and the message names the value.
void TestCalibration::unusableReferencesAreRefused()
{
    QFETCH(QStringList, edits);
    QFETCH(QByteArray, command);
    QFETCH(QString, named);

    CalibrationTabFixture f;
    QCOMPARE(f.serve(1), QStringList{read25});
    applyEdits(f.master, edits);
    QVERIFY(QMetaObject::invokeMethod(&f.master, command.constData()));
    // Eight frames leave room for a queued write to show up. Reads begin 0103, whereas a write
    // would begin 0106 or 0110.
    for (const QString &frame : f.serve(8))
        QVERIFY2(frame.startsWith(QLatin1String("0103")), qPrintable(frame));
    QCOMPARE(f.message.count(), 0);
    QCOMPARE(f.refused.count(), 1);
    const QString text = f.refused.at(0).at(0).toString();
    QVERIFY2(text.contains(QLatin1String("color='Red'")) && text.contains(named), qPrintable(text));
}

void TestCalibration::offsetCommands_data()
{
    QTest::addColumn<QByteArray>("slot");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("code");

    QTest::newRow("current offsets")
        << QByteArray("calcIOffsets") << 919 << int(BoardCodes::offsetCodeI);
    QTest::newRow("voltage 1 offset")
        << QByteArray("calcV1Offset") << 920 << int(BoardCodes::offsetCodeV1);
    QTest::newRow("voltage 2 offset")
        << QByteArray("calcV2Offset") << 921 << int(BoardCodes::offsetCodeV2);
    QTest::newRow("voltage 3 offset")
        << QByteArray("calcV3Offset") << 922 << int(BoardCodes::offsetCodeV3);
    QTest::newRow("voltage offsets")
        << QByteArray("calcVOffsets") << 922 << int(BoardCodes::offsetCodeV3);
}

// Access code to 924, command code to the command register, 1 to 924; on
// the Calibration tab no write brings the restart message.
void TestCalibration::offsetCommands()
{
    QFETCH(QByteArray, slot);
    QFETCH(int, address);
    QFETCH(int, code);

    CalibrationTabFixture f;
    QCOMPARE(f.serve(1), QStringList{read25});
    QVERIFY(QMetaObject::invokeMethod(&f.master, slot.constData()));

    // read26 was already chosen when the slot was called, so it still goes out first. The last
    // frame writes 1 to 0x039C = 924.
    const QStringList expected{
        read26, WireFrames::hex(WireFrames::singleWrite(924, BoardCodes::unlockCode)),
        WireFrames::hex(WireFrames::singleWrite(address, code)),
        QStringLiteral("0106039C00018860")};
    QCOMPARE(f.serve(4), expected);
    // The three writes were served last, so the three newest info texts are theirs.
    const QStringList writeTexts{f.info.at(f.info.count() - 3).at(0).toString(),
                                 f.info.at(f.info.count() - 2).at(0).toString(),
                                 f.info.last().at(0).toString()};
    QCOMPARE(writeTexts, (QStringList{writeOk, writeOk, writeOk}));
    QCOMPARE(f.message.count(), 0);
}

void TestCalibration::calcV3CoefLogsBeforeSending()
{
    ModbusMaster master;
    EngineDriver driver(master);
    master.tabChanged(ModbusMaster::CalibrationTab);
    {
        // The log lives only in this block, so exactly one line must come from the call itself,
        // before the driver has ticked.
        DebugLog log;
        master.calcV3Coef();
        QCOMPARE(log.lines.size(), 1);
        QVERIFY2(log.lines.at(0).startsWith(QLatin1String("SENDING: ")),
                 qPrintable(log.lines.at(0)));
        // "SENDING: " is nine characters long; what remains is voltage 3's default.
        QCOMPARE(log.lines.at(0).mid(9).trimmed(), QStringLiteral("24"));
    }
    driver.tick(50);
    QVERIFY(driver.takeTx().isEmpty());

    // Staged all the same: once connected the constant goes out.
    driver.connect();
    QCOMPARE(WireFrames::hex(driver.tickUntilSent()), QStringLiteral("0110040C00020441C00000D53A"));
}

void TestCalibration::referenceValuesUseTheDefaultLocale()
{
    // German uses a decimal comma, so "2,5" must read as 2.5. Slot names count from 1 and the
    // staged lists from 0.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ModbusMaster master;
    master.setICal_1(QStringLiteral("2,5"));
    master.setVCal_2(QStringLiteral("230,5"));
    QCOMPARE(master.staged().currentReferences.at(0), 2.5f);
    QCOMPARE(master.staged().voltageReferences.at(1), 230.5f);
}

QTEST_GUILESS_MAIN(TestCalibration)
#include "tst_calibration.moc"
