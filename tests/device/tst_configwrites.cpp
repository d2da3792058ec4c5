// Configuration writes as they appear on the wire: the direct block writes
// of the Settings tab, saveCfg, the reset sequence, and the parse rules of
// the set-slots.
#include "boardcodes.h"
#include "device/modbusmaster.h"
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

const QString read0 = QStringLiteral("0103038B0001F464");  // 907, 1
const QString read13 = QStringLiteral("010303AB000C346B"); // 939, 12
const QString read14 = QStringLiteral("010303C6000CA5B6"); // 966, 12
const QString read15 = QStringLiteral("01030388000505A7"); // 904, 5
const QString read17 = QStringLiteral("0103012C00088439"); // 300, 8
const QString read19 = QStringLiteral("010303A1000815AA"); // 929, 8

int stagedValue(const ModbusMaster &m, const QByteArray &member, int index)
{
    if (member == "vscrCodes")
        return m.staged().vscrCodes.values.at(index);
    if (member == "counterModes")
        return m.staged().counterModes.values.at(index);
    if (member == "sensitivities")
        return m.staged().sensitivities.values.at(index);
    if (member == "counterValues")
        return m.staged().counters.values.at(index);
    if (member == "rollValues")
        return m.staged().rollValues.values.at(index);
    if (member == "newMode")
        return m.staged().configuration.mode;
    if (member == "newAvgTime")
        return m.staged().configuration.periods;
    return -1;
}

// A master on the Settings tab, connected, with the first read of the tab
// answered: idle has already chosen read 14.
// A master on the Settings tab, connected.
struct SettingsTabFixture : TabFixture
{
    SettingsTabFixture() : TabFixture(ModbusMaster::SettingsTab) {}
};

} // namespace

class TestConfigWrites : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void directBlockWrites_data();
    void directBlockWrites();
    void saveCfgSendsTheBoardsDelaysBack();
    void saveCfgAfterTheBlockWasReadOnAnotherTab();
    void parseRules_data();
    void parseRules();
    void resetToDefault();
    void resetPressedAgainWhileQueued();
    void resetPressedTwiceBeforeItStarts();
    void writeWaitsForItsTab();
};

void TestConfigWrites::initTestCase()
{
    QLocale::setDefault(QLocale::c());
    QCOMPARE(WireFrames::hex(WireFrames::singleWrite(100, 10)), QStringLiteral("01060064000A4812"));
}

void TestConfigWrites::directBlockWrites_data()
{
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QByteArray>("save");
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("next");

    QTest::newRow("sensitivities 150")
        << QStringList{"setSens=150"} << QByteArray("saveSensitivity")
        << "011003AB000C180096009600960096009600960096009600960096009600968819" << read13;
    QTest::newRow("sensitivity -5 goes out as 65531")
        << QStringList{"setSens_3=-5"} << QByteArray("saveSensitivity")
        << "011003AB000C1800640064FFFB0064006400640064006400640064006400646295" << read13;
    QTest::newRow("Vscr V2 on sensor 5")
        << QStringList{"setVscr5=V2"} << QByteArray("saveVscrs")
        << "011003C6000C180000000000000000000200000000000000000000000000009EDD" << read13;
    QTest::newRow("counter 2") << QStringList{"setCNT2=7"} << QByteArray("saveCNT")
                               << "011001300004080000000700000000417B" << read19;
    // Nothing of the Settings tab follows entries 20 and 21: a new pass.
    QTest::newRow("roll value 4") << QStringList{"setCNT_Rval4=500"} << QByteArray("saveRval")
                                  << "011003A100040827102710271001F453F6" << read0;
    QTest::newRow("counter mode 3")
        << QStringList{"setCNTMode3=ON+OFF"} << QByteArray("saveCNTMode")
        << "011003A500040800000000000200009DB4" << read0;
}

// A save marks its entry and the engine jumps to it at its next choice; the
// read chosen before the save still goes out first.
void TestConfigWrites::directBlockWrites()
{
    QFETCH(QStringList, edits);
    QFETCH(QByteArray, save);
    QFETCH(QString, frame);
    QFETCH(QString, next);

    SettingsTabFixture f;
    QCOMPARE(f.serve(1), QStringList{read13});
    applyEdits(f.master, edits);
    QVERIFY(QMetaObject::invokeMethod(&f.master, save.constData()));

    QCOMPARE(f.serve(2), (QStringList{read14, frame}));
    QCOMPARE(f.info.last().at(0).toString(), writeOk);
    QCOMPARE(f.message.count(), 1);
    QCOMPARE(f.message.at(0).at(0).toString(), restartMessage);
    QCOMPARE(f.serve(1), QStringList{next});
}

void TestConfigWrites::saveCfgSendsTheBoardsDelaysBack()
{
    SettingsTabFixture f;
    f.master.setNewDelayBefore(QStringLiteral("70"));
    f.master.setNewDelayAfter(QStringLiteral("80"));
    f.board.registers[904] = 0;
    f.board.registers[905] = 1800;
    f.board.registers[906] = 1800;
    f.board.registers[907] = 0;
    f.board.registers[908] = 50;
    QCOMPARE(f.serve(3), (QStringList{read13, read14, read15}));

    f.master.setNewMode(QStringLiteral("AC"));
    f.master.setNewAvgTime(QStringLiteral("100"));
    f.master.saveCfg();
    // Idle holds no request (entry 16 is an unmarked write), so the jump
    // comes at once. 904-908: mode 1, delays 1800 and 1800, flag 0, periods 100.
    QCOMPARE(f.serve(2), (QStringList{"0110038800050A00010708070800000064EE5A", read13}));
    QCOMPARE(f.message.count(), 1);
}

// The configuration block can be read while another tab shows (the board
// file reads every block that way): the save must still send the delays and
// flag that block holds, not the defaults it started with.
void TestConfigWrites::saveCfgAfterTheBlockWasReadOnAnotherTab()
{
    TabFixture f(ModbusMaster::MeasurementTab);
    f.board.registers[904] = 0;
    f.board.registers[905] = 1000;
    f.board.registers[906] = 2000;
    f.board.registers[907] = 1;
    f.board.registers[908] = 50;
    f.master.queueWrite({ModbusMaster::CfgRead, 0, false, false});
    QCOMPARE(f.serve(1), QStringList{read15});

    f.master.tabChanged(ModbusMaster::SettingsTab);
    f.master.setNewMode(QStringLiteral("AC"));
    f.master.setNewAvgTime(QStringLiteral("100"));
    f.master.saveCfg();
    QCOMPARE(f.nextBlockWrite(),
             WireFrames::hex(WireFrames::blockWrite(904, {1, 1000, 2000, 1, 100})));
}

void TestConfigWrites::parseRules_data()
{
    QTest::addColumn<QByteArray>("slot");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QByteArray>("member");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("expected");

    QTest::newRow("Vscr V2") << QByteArray("setVscr5") << QStringList{"V2"}
                             << QByteArray("vscrCodes") << 4 << 2;
    QTest::newRow("Vscr v2 is 0") << QByteArray("setVscr5") << QStringList{"V2", "v2"}
                                  << QByteArray("vscrCodes") << 4 << 0;
    QTest::newRow("Vscr V1, sensor 1")
        << QByteArray("setVscr1") << QStringList{"V1"} << QByteArray("vscrCodes") << 0 << 1;
    QTest::newRow("Vscr V3, sensor 12")
        << QByteArray("setVscr12") << QStringList{"V3"} << QByteArray("vscrCodes") << 11 << 3;
    QTest::newRow("Vscr of all sensors")
        << QByteArray("setVscr") << QStringList{"V2"} << QByteArray("vscrCodes") << 7 << 2;
    QTest::newRow("counter mode ON+OFF") << QByteArray("setCNTMode3") << QStringList{"ON+OFF"}
                                         << QByteArray("counterModes") << 2 << 2;
    QTest::newRow("counter mode empty is 3")
        << QByteArray("setCNTMode3") << QStringList{""} << QByteArray("counterModes") << 2 << 3;
    QTest::newRow("counter mode OFF")
        << QByteArray("setCNTMode1") << QStringList{"OFF"} << QByteArray("counterModes") << 0 << 1;
    QTest::newRow("counter mode ON") << QByteArray("setCNTMode4") << QStringList{"OFF", "ON"}
                                     << QByteArray("counterModes") << 3 << 0;
    QTest::newRow("counter mode on is 3")
        << QByteArray("setCNTMode4") << QStringList{"on"} << QByteArray("counterModes") << 3 << 3;
    QTest::newRow("mode AC") << QByteArray("setNewMode") << QStringList{"AC"}
                             << QByteArray("newMode") << -1 << 1;
    QTest::newRow("mode ac leaves it")
        << QByteArray("setNewMode") << QStringList{"AC", "ac"} << QByteArray("newMode") << -1 << 1;
    QTest::newRow("mode DC") << QByteArray("setNewMode") << QStringList{"AC", "DC"}
                             << QByteArray("newMode") << -1 << 0;
    QTest::newRow("sensitivity -5")
        << QByteArray("setSens_3") << QStringList{"-5"} << QByteArray("sensitivities") << 2 << -5;
    QTest::newRow("sensitivity not a number")
        << QByteArray("setSens_12") << QStringList{"abc"} << QByteArray("sensitivities") << 11 << 0;
    QTest::newRow("sensitivity of all sensors")
        << QByteArray("setSens") << QStringList{"150"} << QByteArray("sensitivities") << 11 << 150;
    QTest::newRow("counter 4") << QByteArray("setCNT4") << QStringList{"12"}
                               << QByteArray("counterValues") << 3 << 12;
    QTest::newRow("roll value not a number")
        << QByteArray("setCNT_Rval2") << QStringList{"x"} << QByteArray("rollValues") << 1 << 0;
    QTest::newRow("periods") << QByteArray("setNewAvgTime") << QStringList{"100"}
                             << QByteArray("newAvgTime") << -1 << 100;
}

void TestConfigWrites::parseRules()
{
    QFETCH(QByteArray, slot);
    QFETCH(QStringList, texts);
    QFETCH(QByteArray, member);
    QFETCH(int, index);
    QFETCH(int, expected);

    ModbusMaster master;
    for (const QString &text : texts)
        QVERIFY(QMetaObject::invokeMethod(&master, slot.constData(), Q_ARG(QString, text)));
    QCOMPARE(stagedValue(master, member, index), expected);
    // Set-slots only stage.
    QCOMPARE(master.jumpTarget(), -1);
    QVERIFY(master.queuedWrites().isEmpty());
}

// Access code to 924, reset code to 923, 1 to 924; the restart message only
// once the third write is acknowledged.
void TestConfigWrites::resetToDefault()
{
    SettingsTabFixture f;
    QCOMPARE(f.serve(1), QStringList{read13});
    f.master.resetToDefault();

    const QStringList expected{
        read14, WireFrames::hex(WireFrames::singleWrite(924, BoardCodes::unlockCode)),
        WireFrames::hex(WireFrames::singleWrite(923, BoardCodes::resetCode)),
        QStringLiteral("0106039C00018860")};
    const QList<int> messagesAfter{0, 0, 0, 1};
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(f.serve(1), QStringList{expected.at(i)});
        QCOMPARE(f.message.count(), messagesAfter.at(i));
    }
    QCOMPARE(f.info.last().at(0).toString(), writeOk);
    QCOMPARE(f.message.at(0).at(0).toString(), restartMessage);
    // The sequence ran at entry 16: polling goes on at 17.
    QCOMPARE(f.serve(1), QStringList{read17});
}

namespace {
// The reset sequence's three frames.
const QString unlockFrame = WireFrames::hex(WireFrames::singleWrite(924, BoardCodes::unlockCode));
const QString resetFrame = WireFrames::hex(WireFrames::singleWrite(923, BoardCodes::resetCode));
const QString lockFrame = QStringLiteral("0106039C00018860");
} // namespace

// The engine has sent the access write and taken the reset command when the
// button is pressed again: the first sequence runs to its closing write (the
// board is never left unlocked, no command loses its unlock), then the second
// runs whole; each reports once.
void TestConfigWrites::resetPressedAgainWhileQueued()
{
    SettingsTabFixture f;
    QCOMPARE(f.serve(1), QStringList{read13});
    f.master.resetToDefault();
    QCOMPARE(f.serve(2), (QStringList{read14, unlockFrame}));

    f.master.resetToDefault();
    QCOMPARE(f.serve(6),
             (QStringList{resetFrame, lockFrame, unlockFrame, resetFrame, lockFrame, read17}));
    QCOMPARE(f.message.count(), 2);
}

// Pressed twice before the engine took anything: the second press replaces
// the first sequence, which never starts.
void TestConfigWrites::resetPressedTwiceBeforeItStarts()
{
    SettingsTabFixture f;
    QCOMPARE(f.serve(1), QStringList{read13});
    f.master.resetToDefault();
    f.master.resetToDefault();
    QCOMPARE(f.serve(5), (QStringList{read14, unlockFrame, resetFrame, lockFrame, read17}));
    QCOMPARE(f.message.count(), 1);
}

// A save started on another tab waits, marked, until its own tab shows and
// the cycle reaches it.
void TestConfigWrites::writeWaitsForItsTab()
{
    SettingsTabFixture f;
    f.master.tabChanged(ModbusMaster::CalibrationTab);
    f.master.setSens(QStringLiteral("150"));
    f.master.saveSensitivity();
    const QStringList calibration = f.serve(6);
    for (const QString &frame : calibration)
        QVERIFY2(frame.startsWith(QLatin1String("0103")), qPrintable(frame));

    f.master.tabChanged(ModbusMaster::SettingsTab);
    const QString write =
        QStringLiteral("011003AB000C180096009600960096009600960096009600960096009600968819");
    QStringList settings = f.serve(8);
    QCOMPARE(settings.count(write), 1);
    QCOMPARE(settings.at(settings.indexOf(write) + 1), read13);
}

QTEST_GUILESS_MAIN(TestConfigWrites)
#include "tst_configwrites.moc"
