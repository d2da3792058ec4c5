// Registration data: the joined serial number and firmware version and the
// configuration code, written to 909-914 inside a guarded sequence.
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

const QString read0 = QStringLiteral("0103038B0001F464");       // 907, 1
const QString read1 = QStringLiteral("01030000001845C0");       // 0, 24
const QString read2 = QStringLiteral("01030048001E45D4");       // 72, 30
const QString read6 = QStringLiteral("0103038D000655A7");       // 909, 6
const QString closeAccess = QStringLiteral("0106039C00018860"); // 924 = 1
// 909-914 with 123456789 three times (the defaults).
const QString defaultData = QStringLiteral("0110038D00060C075BCD15075BCD15075BCD15BBAF");

QString openAccess()
{
    return WireFrames::hex(WireFrames::singleWrite(924, BoardCodes::unlockCode));
}

} // namespace

class TestRegistration : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void saveRegData_data();
    void saveRegData();
    void sequenceIsNotSplitByTheTab();
};

void TestRegistration::initTestCase()
{
    QLocale::setDefault(QLocale::c());
    QCOMPARE(WireFrames::hex(WireFrames::singleWrite(100, 10)), QStringLiteral("01060064000A4812"));
}

void TestRegistration::saveRegData_data()
{
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QString>("data");

    QTest::newRow("defaults: 0x075B 0xCD15 three times") << QStringList{} << defaultData;
    QTest::newRow("serial 240115 and 7: 0x0E4F 0xDD3F")
        << QStringList{"setSerialNumber_1=240115", "setSerialNumber_2=7"}
        << "0110038D00060C0E4FDD3F075BCD15075BCD1500B7";
    QTest::newRow("firmware 240115 and 7")
        << QStringList{"setFirmwareVersion_1=240115", "setFirmwareVersion_2=7"}
        << "0110038D00060C075BCD150E4FDD3F075BCD153492";
    QTest::newRow("serial 1 and 23 is 1023")
        << QStringList{"setSerialNumber_1=1", "setSerialNumber_2=23"}
        << "0110038D00060C000003FF075BCD15075BCD15B9EC";
    QTest::newRow("empty parts are 0") << QStringList{"setSerialNumber_1=", "setSerialNumber_2="}
                                       << "0110038D00060C00000000075BCD15075BCD150C17";
    QTest::newRow("configuration code abc is 0")
        << QStringList{"setConfigurationCode=abc"} << "0110038D00060C075BCD15075BCD15000000005E57";
    QTest::newRow("4294967295 fits") << QStringList{"setConfigurationCode=4294967295"}
                                     << "0110038D00060C075BCD15075BCD15FFFFFFFF5FC3";
    QTest::newRow("4294967296 does not fit: 0") << QStringList{"setConfigurationCode=4294967296"}
                                                << "0110038D00060C075BCD15075BCD15000000005E57";
    // Cut to 32 bits this one would go out as 1.
    QTest::newRow("4294967297 does not fit: 0") << QStringList{"setConfigurationCode=4294967297"}
                                                << "0110038D00060C075BCD15075BCD15000000005E57";
    // A long date part is not cut: 1234567089 still fits in 32 bits...
    QTest::newRow("seven-digit date part, fitting")
        << QStringList{"setSerialNumber_1=1234567", "setSerialNumber_2=89"}
        << "0110038D00060C4995FFB1075BCD15075BCD15F05E";
    // ...9999999999 does not.
    QTest::newRow("seven-digit date part, too big")
        << QStringList{"setSerialNumber_1=9999999", "setSerialNumber_2=999"}
        << "0110038D00060C00000000075BCD15075BCD150C17";
}

// On the Register Data tab: access code to 924, the data from 909, 1 to 924,
// then the restart message.
void TestRegistration::saveRegData()
{
    QFETCH(QStringList, edits);
    QFETCH(QString, data);

    ModbusMaster master;
    master.tabChanged(ModbusMaster::RegisterTab);
    EngineDriver driver(master);
    RegisterImage board;
    QSignalSpy message(&master, &ModbusMaster::modbusOKMessage);
    driver.connect();
    QCOMPARE(WireFrames::hex(driver.serve(board, 1)), QStringList{read6});

    applyEdits(master, edits);
    master.saveRegData();
    const QStringList expected{openAccess(), data, closeAccess};
    for (const QString &frame : expected) {
        QCOMPARE(message.count(), 0);
        QCOMPARE(WireFrames::hex(driver.serve(board, 1)), QStringList{frame});
    }
    QCOMPARE(message.count(), 1);
    QCOMPARE(message.at(0).at(0).toString(), restartMessage);
    QCOMPARE(WireFrames::hex(driver.serve(board, 2)), (QStringList{read0, read6}));
}

// Started on the Measurement tab: the sequence is not split by the tab. The
// data write goes out between its own access writes at once, and nothing of
// it is left pending to go out later when the Register Data tab shows.
void TestRegistration::sequenceIsNotSplitByTheTab()
{
    ModbusMaster master;
    EngineDriver driver(master);
    RegisterImage board;
    QSignalSpy message(&master, &ModbusMaster::modbusOKMessage);
    driver.connect();
    QCOMPARE(WireFrames::hex(driver.serve(board, 1)), QStringList{read1});

    master.saveRegData();
    QCOMPARE(WireFrames::hex(driver.serve(board, 4)),
             (QStringList{read2, openAccess(), defaultData, closeAccess}));
    QCOMPARE(message.count(), 1);
    QCOMPARE(message.at(0).at(0).toString(), restartMessage);

    // Polling goes on after the sequence's entry; entry 8 is not pending.
    master.tabChanged(ModbusMaster::RegisterTab);
    const QStringList registerTab = WireFrames::hex(driver.serve(board, 4));
    QVERIFY(!registerTab.contains(defaultData));
    QVERIFY(registerTab.contains(read6));
}

QTEST_GUILESS_MAIN(TestRegistration)
#include "tst_registration.moc"
