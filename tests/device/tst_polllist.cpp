// The traffic that the poll list puts on the line for each tab, walked tick
// by tick against a small in-test board.
#include "device/modbusmaster.h"
#include "support/enginedriver.h"
#include "support/registerimage.h"
#include "support/wireframes.h"

#include <QLocale>
#include <QtTest>

namespace {

// Read requests of slave 1 (function 3), CRC low byte first.
const QString read0 = QStringLiteral("0103038B0001F464");  // 907, 1
const QString read1 = QStringLiteral("01030000001845C0");  // 0, 24
const QString read2 = QStringLiteral("01030048001E45D4");  // 72, 30
const QString read3 = QStringLiteral("0103012C00088439");  // 300, 8
const QString read5 = QStringLiteral("0103038400074465");  // 900, 7
const QString read6 = QStringLiteral("0103038D000655A7");  // 909, 6
const QString read13 = QStringLiteral("010303AB000C346B"); // 939, 12
const QString read14 = QStringLiteral("010303C6000CA5B6"); // 966, 12
const QString read15 = QStringLiteral("01030388000505A7"); // 904, 5
const QString read17 = QStringLiteral("0103012C00088439"); // 300, 8
const QString read19 = QStringLiteral("010303A1000815AA"); // 929, 8
const QString read25 = QStringLiteral("01030000001845C0"); // 0, 24
const QString read26 = QStringLiteral("010303B7000FB5AC"); // 951, 15
const QString read27 = QStringLiteral("010303D2001E65BF"); // 978, 30
const QString read28 = QStringLiteral("010300600006C5D6"); // 96, 6
const QString read33 = QStringLiteral("0103007200026410"); // 114, 2

} // namespace

class TestPollList : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void trafficPerTab_data();
    void trafficPerTab();
    void tabSwitchMidCycle_data();
    void tabSwitchMidCycle();
};

void TestPollList::initTestCase()
{
    QLocale::setDefault(QLocale::c());
}

void TestPollList::trafficPerTab_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QStringList>("cycle");

    QTest::newRow("Measurement") << 0 << QStringList{read0, read1, read2, read3, read33};
    QTest::newRow("Settings") << 1 << QStringList{read0, read13, read14, read15, read17, read19};
    QTest::newRow("Calibration") << 2 << QStringList{read0, read25, read26, read27, read28};
    QTest::newRow("Register Data") << 3 << QStringList{read0, read6};
    QTest::newRow("Connection") << 4 << QStringList{read0, read5};
    QTest::newRow("no tab") << -1 << QStringList{read0};
}

// One cycle of a tab is its reads in poll order, starting with the
// running-mode flag. Nothing else goes out: no write is pending.
void TestPollList::trafficPerTab()
{
    QFETCH(int, tab);
    QFETCH(QStringList, cycle);

    ModbusMaster master;
    master.tabChanged(tab);
    EngineDriver driver(master);
    RegisterImage board;
    driver.connect();

    // Idle holds no request at the very first tick after connecting, so the
    // first pass passes over entry 0.
    QCOMPARE(WireFrames::hex(driver.serve(board, cycle.size() - 1)), cycle.mid(1));
    QCOMPARE(WireFrames::hex(driver.serve(board, 3 * cycle.size())), cycle + cycle + cycle);
}

void TestPollList::tabSwitchMidCycle_data()
{
    QTest::addColumn<int>("fromTab");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<int>("toTab");
    QTest::addColumn<QStringList>("after");

    // Entry 17 is already chosen when the tab changes: it is passed over and
    // the calibration reads that follow it in the list go out first.
    QTest::newRow("Settings to Calibration")
        << 1 << QStringList{read13, read14, read15} << 2
        << QStringList{read25, read26, read27, read28, read0, read25};
    // After read 25 only entry 33 of the Measurement tab is left in this pass.
    QTest::newRow("Calibration to Measurement")
        << 2 << QStringList{read25} << 0 << QStringList{read33, read0, read1, read2};
}

void TestPollList::tabSwitchMidCycle()
{
    QFETCH(int, fromTab);
    QFETCH(QStringList, before);
    QFETCH(int, toTab);
    QFETCH(QStringList, after);

    ModbusMaster master;
    master.tabChanged(fromTab);
    EngineDriver driver(master);
    RegisterImage board;
    driver.connect();

    QCOMPARE(WireFrames::hex(driver.serve(board, before.size())), before);
    master.tabChanged(toTab);
    QCOMPARE(WireFrames::hex(driver.serve(board, after.size())), after);
}

QTEST_GUILESS_MAIN(TestPollList)
#include "tst_polllist.moc"
