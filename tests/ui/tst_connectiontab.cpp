/*
 * Drives a real ConnectionTab and checks what reaches the ModbusMaster behind it. Tests that watch
 * for a transfer first fill the master with values the page does not start with, then build the
 * page on it, so both a call that was made and a call that was held back can be told from the
 * master's state. Widgets are mostly found by their tooltip and the master's members by a name in
 * the data row, which lets one test body serve many fields. The validators are also asked
 * directly, since their three states decide what can be typed and what can be committed.
 */
#include "device/modbusmaster.h"
#include "ui/connectiontab.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QValidator>

#include <functional>
#include <map>

namespace {

// The search goes through all descendants of the page, so layouts and group boxes in between do
// not matter. The tip must match exactly, and if two widgets of type T share it, the first one
// found wins. The result is null when none matches.
template <typename T> T *childByTip(QWidget *page, const QString &tip)
{
    for (T *child : page->findChildren<T *>()) {
        if (child->toolTip() == tip)
            return child;
    }
    return nullptr;
}

// The master's members that the page's widgets feed, read by name so that
// the data rows can say which one a widget must reach.
qlonglong memberValue(ModbusMaster &master, const QString &name)
{
    // Built once and shared by all rows. The lambdas take the master as an argument and capture
    // nothing, so the table stays valid though every row makes a new master. Each result is
    // widened to qlonglong to fit the one "expected" column.
    static const std::map<QString, std::function<qlonglong(ModbusMaster &)>> readers{
        {"portNumber", [](ModbusMaster &m) { return m.lineSettings().portNumber; }},
        {"baudRate", [](ModbusMaster &m) { return m.lineSettings().baudRate; }},
        {"dataBits", [](ModbusMaster &m) { return m.lineSettings().dataBits; }},
        {"parity", [](ModbusMaster &m) { return m.lineSettings().parity; }},
        {"stopBits", [](ModbusMaster &m) { return m.lineSettings().stopBits; }},
        {"slaveId", [](ModbusMaster &m) { return m.slaveId(); }},
        {"scanRateUs", [](ModbusMaster &m) { return qlonglong(m.scanRate()); }},
        {"responseTimeoutUs", [](ModbusMaster &m) { return qlonglong(m.responseTimeout()); }},
        {"newUnitId", [](ModbusMaster &m) { return m.staged().comm.unitId; }},
        {"newBaudRate", [](ModbusMaster &m) { return m.staged().comm.baudRate; }},
        {"newParity", [](ModbusMaster &m) { return m.staged().comm.parity; }},
        {"newStopBits", [](ModbusMaster &m) { return m.staged().comm.stopBits; }},
        {"delayBefore", [](ModbusMaster &m) { return m.staged().comm.delayBefore; }},
        {"delayAfter", [](ModbusMaster &m) { return m.staged().comm.delayAfter; }},
    };
    // at() throws std::out_of_range for a name that is not in the table, so a mistyped member in a
    // data row cannot pass as a zero.
    return readers.at(name)(master);
}

// Values that no widget of the page holds at start, so that any call the
// page makes into the master shows.
void setSentinels(ModbusMaster &master)
{
    // Changing a copy of the current settings and handing it back leaves any other field of the
    // structure as the master had it.
    LineSettings line = master.lineSettings();
    line.portNumber = 1;
    line.baudRate = 57600;
    line.dataBits = 7;
    line.parity = 0;
    line.stopBits = 2;
    master.setLineSettings(line);
    master.setSlaveID(QStringLiteral("7"));
    // Scan rate and timeout are held in microseconds while the page's fields take milliseconds. A
    // committed field gives a multiple of 1000, so the 1 set here can only mean that nothing was
    // sent.
    master.setScanRate(1);
    master.setResponseTimeout(1);
    // The staged board settings are given as text and read back as numbers: "None" comes back as
    // parity 0 and "57600" as 57600.
    master.setNewUnitID("7");
    master.setNewBaudRate("57600");
    master.setNewParity("None");
    master.setNewStopBits("2");
    master.setNewDelayBefore("1");
    master.setNewDelayAfter("1");
}

// These texts are both the key that finds a widget and the status tip expected of it. They have to
// equal the page's own strings to the letter, or the lookup returns null.
const QString SlaveIdTip = "Slave ID Address";
const QString ScanRateTip = "Scan rate: period of modbus polls (in milliseconds)";
const QString TimeoutTip = "Response timeout: waiting period for slave response (in milliseconds)";
const QString UnitIdTip = "New slave Unit ID value";
const QString DelayBeforeTip = "New slave Delay Before value. Delay (in microseconds) before "
                               "sending response to master.";
const QString DelayAfterTip = "New slave Delay After value. Delay (in microseconds) after "
                              "sending response to master.";

} // namespace

// Qt Test runs a function once for every row that its _data partner adds. Masters and pages are
// locals of the test bodies, so no row sees what an earlier one committed.
class TestConnectionTab : public QObject
{
    Q_OBJECT
private slots:
    void initialChoicesAreNotSent();
    void startState();
    void selectorSendsChosenText_data();
    void selectorSendsChosenText();
    void fieldCommitsOnlyAcceptableText_data();
    void fieldCommitsOnlyAcceptableText();
    void validators_data();
    void validators();
};

// Filling selectors and setting start texts can fire the same signals as a user's choice. The
// sentinels therefore go in before the page is built, so that a value sent from the constructor,
// on showing or from a queued event would replace one of them and fail a comparison.
void TestConnectionTab::initialChoicesAreNotSent()
{
    ModbusMaster master;
    setSentinels(master);
    ConnectionTab page(&master, nullptr);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // Delivers what was queued while the page was built and shown. Without it a late call into the
    // master could come after the comparisons.
    QCoreApplication::processEvents();

    QCOMPARE(master.lineSettings().portNumber, 1);
    QCOMPARE(master.lineSettings().baudRate, 57600);
    QCOMPARE(master.lineSettings().dataBits, 7);
    QCOMPARE(master.lineSettings().parity, 0);
    QCOMPARE(master.lineSettings().stopBits, 2);
    QCOMPARE(master.slaveId(), 7);
    // The ul and u suffixes give the expected value the type of the getter, as QCOMPARE wants the
    // same type on both sides.
    QCOMPARE(master.scanRate(), 1ul);
    QCOMPARE(master.responseTimeout(), 1ul);
    const ModbusMaster::Staged staged = master.staged();
    QCOMPARE(staged.comm.unitId, 7);
    QCOMPARE(staged.comm.baudRate, 57600u);
    QCOMPARE(staged.comm.parity, 0);
    QCOMPARE(staged.comm.stopBits, 2);
    QCOMPARE(staged.comm.delayBefore, 1);
    QCOMPARE(staged.comm.delayAfter, 1);
}

// With no connection made, connecting is the one action on offer, and the fields that stage new
// settings for the board are locked along with the button that saves them.
void TestConnectionTab::startState()
{
    ModbusMaster master;
    ConnectionTab page(&master, nullptr);

    QVERIFY(page.connectButton->isEnabled());
    QVERIFY(page.connectButton->isDefault());
    QVERIFY(!page.disconnectButton->isEnabled());
    QVERIFY(!page.reconnectButton->isEnabled());
    QVERIFY(!page.saveCommButton->isEnabled());
    const QList<QWidget *> boardFields{page.newUnitIdEdit,   page.newBaudRateCombo,
                                       page.newParityCombo,  page.newStopBitsCombo,
                                       page.delayBeforeEdit, page.delayAfterEdit};
    // The tooltip serves as the failure message, since the loop alone would not tell which field
    // was enabled.
    for (QWidget *field : boardFields)
        QVERIFY2(!field->isEnabled(), qPrintable(field->toolTip()));
    // The PC side stays editable whatever the connection.
    QVERIFY(childByTip<QLineEdit>(&page, SlaveIdTip)->isEnabled());
    QVERIFY(childByTip<QComboBox>(&page, "Current communication port")->isEnabled());
}

// Each row makes its choices in order, and "expected" is what the master must hold after the last
// one. Parity travels as a number: None is 0, Odd is 1 and Even is 2.
void TestConnectionTab::selectorSendsChosenText_data()
{
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QStringList>("choices");
    QTest::addColumn<QString>("member");
    QTest::addColumn<qlonglong>("expected");

    QTest::newRow("port COM2") << "Current communication port" << QStringList{"COM2"}
                               << "portNumber" << 2ll;
    // A combo box reports no change when its current index is set again. Passing through COM2
    // makes COM4 a real change whichever port the page starts on; the other rows with two choices
    // work the same way.
    QTest::newRow("port COM4 again")
        << "Current communication port" << QStringList{"COM2", "COM4"} << "portNumber" << 4ll;
    QTest::newRow("baud rate") << "Current baud rate" << QStringList{"38400"} << "baudRate"
                               << 38400ll;
    QTest::newRow("data bits") << "Number of data bits" << QStringList{"7", "8"} << "dataBits"
                               << 8ll;
    QTest::newRow("parity odd") << "Current parity" << QStringList{"Odd"} << "parity" << 1ll;
    QTest::newRow("parity even again")
        << "Current parity" << QStringList{"None", "Even"} << "parity" << 2ll;
    QTest::newRow("stop bits") << "Number of stopbits" << QStringList{"2", "1"} << "stopBits"
                               << 1ll;
    QTest::newRow("board baud rate")
        << "New slave Baud Rate value" << QStringList{"9600"} << "newBaudRate" << 9600ll;
    QTest::newRow("board parity") << "New slave Parity value" << QStringList{"Odd", "Even"}
                                  << "newParity" << 2ll;
    QTest::newRow("board stop bits")
        << "New slave Stop Bits value" << QStringList{"2"} << "newStopBits" << 2ll;
}

void TestConnectionTab::selectorSendsChosenText()
{
    QFETCH(QString, tip);
    QFETCH(QStringList, choices);
    QFETCH(QString, member);
    QFETCH(qlonglong, expected);

    ModbusMaster master;
    setSentinels(master);
    ConnectionTab page(&master, nullptr);
    auto *selector = childByTip<QComboBox>(&page, tip);
    QVERIFY(selector != nullptr);
    QCOMPARE(selector->statusTip(), tip);

    for (const QString &choice : choices) {
        // findText() returns -1 for a text that is not in the list. Passing that on would clear
        // the selection, so the check has to come first.
        const int index = selector->findText(choice);
        QVERIFY2(index >= 0, qPrintable(choice));
        // Setting the index from code emits currentIndexChanged but not activated, which Qt keeps
        // for choices made by the user.
        selector->setCurrentIndex(index);
    }
    QCOMPARE(memberValue(master, member), expected);
}

// "shown" is the text left in the field after typing, "expected" the master's value. Where nothing
// may be committed, "expected" repeats the sentinel: 7 for the two ids, 1 for the times and
// delays.
void TestConnectionTab::fieldCommitsOnlyAcceptableText_data()
{
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("pressEnter");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("member");
    QTest::addColumn<qlonglong>("expected");

    QTest::newRow("slave id") << SlaveIdTip << "12" << true << "12"
                              << "slaveId" << 12ll;
    // Without Enter the text is in the field but the master still has 7: keystrokes alone commit
    // nothing.
    QTest::newRow("slave id not yet finished") << SlaveIdTip << "12" << false << "12"
                                               << "slaveId" << 7ll;
    QTest::newRow("slave id empty") << SlaveIdTip << "" << true << ""
                                    << "slaveId" << 7ll;
    QTest::newRow("slave id zero") << SlaveIdTip << "0" << true << "0"
                                   << "slaveId" << 7ll;
    // Out of range with as many digits as the top can be typed, but is never
    // committed.
    QTest::newRow("slave id 248") << SlaveIdTip << "248" << true << "248"
                                  << "slaveId" << 7ll;
    // The fourth digit makes the text invalid and is refused as it is typed, so 247 remains, which
    // is in range and goes through on Enter.
    QTest::newRow("slave id four digits") << SlaveIdTip << "2470" << true << "247"
                                          << "slaveId" << 247ll;
    QTest::newRow("scan rate") << ScanRateTip << "100" << true << "100"
                               << "scanRateUs" << 100000ll;
    // The sixth digit is refused, leaving 12345 ms, which the master holds as 12345 * 1000 =
    // 12345000 us.
    QTest::newRow("scan rate five digits at most") << ScanRateTip << "123456" << true << "12345"
                                                   << "scanRateUs" << 12345000ll;
    QTest::newRow("scan rate empty") << ScanRateTip << "" << true << ""
                                     << "scanRateUs" << 1ll;
    QTest::newRow("timeout") << TimeoutTip << "99999" << true << "99999"
                             << "responseTimeoutUs" << 99999000ll;
    QTest::newRow("unit id") << UnitIdTip << "247" << true << "247"
                             << "newUnitId" << 247ll;
    QTest::newRow("unit id zero") << UnitIdTip << "0" << true << "0"
                                  << "newUnitId" << 7ll;
    QTest::newRow("delay before 65535") << DelayBeforeTip << "65535" << true << "65535"
                                        << "delayBefore" << 65535ll;
    QTest::newRow("delay before refuses 65536") << DelayBeforeTip << "65536" << true << "65536"
                                                << "delayBefore" << 1ll;
    QTest::newRow("delay after refuses 70000") << DelayAfterTip << "70000" << true << "70000"
                                               << "delayAfter" << 1ll;
    // Zero is a legal delay, unlike a zero id. The sentinel 1 makes the change to 0 visible.
    QTest::newRow("delay after zero") << DelayAfterTip << "0" << true << "0"
                                      << "delayAfter" << 0ll;
}

void TestConnectionTab::fieldCommitsOnlyAcceptableText()
{
    QFETCH(QString, tip);
    QFETCH(QString, typed);
    QFETCH(bool, pressEnter);
    QFETCH(QString, shown);
    QFETCH(QString, member);
    QFETCH(qlonglong, expected);

    ModbusMaster master;
    setSentinels(master);
    ConnectionTab page(&master, nullptr);
    // The window must be up before the field can take the focus and real key events.
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *field = childByTip<QLineEdit>(&page, tip);
    QVERIFY(field != nullptr);
    QCOMPARE(field->statusTip(), tip);
    field->setEnabled(true); // the board side is enabled by the window while connected
    field->setFocus();
    // Whatever text the page starts with would otherwise stand in front of the typed digits. For
    // the "empty" rows this is the whole edit, as there are no keys to send.
    field->clear();

    QTest::keyClicks(field, typed);
    if (pressEnter)
        QTest::keyClick(field, Qt::Key_Return);

    QCOMPARE(field->text(), shown);
    // Read while the field still has the focus, so leaving the field has no part in the result.
    QCOMPARE(memberValue(master, member), expected);
}

// A line edit refuses a keystroke that makes its text Invalid, keeps Intermediate text without
// letting Enter commit it, and commits Acceptable text. The rows pin the border between these
// states for each range.
void TestConnectionTab::validators_data()
{
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QValidator::State>("state");

    const auto acceptable = QValidator::Acceptable;
    const auto intermediate = QValidator::Intermediate;
    const auto invalid = QValidator::Invalid;
    for (const QString &tip : {SlaveIdTip, UnitIdTip}) {
        const QString field = tip == SlaveIdTip ? "slave id " : "unit id ";
        QTest::newRow(qPrintable(field + "1")) << tip << "1" << acceptable;
        QTest::newRow(qPrintable(field + "247")) << tip << "247" << acceptable;
        // Too large, but with no more digits than 247, so it counts as unfinished. With 2470 the
        // digits outnumber those of the top value and the text is invalid.
        QTest::newRow(qPrintable(field + "248")) << tip << "248" << intermediate;
        QTest::newRow(qPrintable(field + "2470")) << tip << "2470" << invalid;
        QTest::newRow(qPrintable(field + "0")) << tip << "0" << intermediate;
        QTest::newRow(qPrintable(field + "empty")) << tip << "" << intermediate;
        QTest::newRow(qPrintable(field + "letter")) << tip << "1a" << invalid;
    }
    // Every number of up to five digits is in range here, so no number is merely Intermediate:
    // 99999 is accepted and 100000 is refused outright.
    for (const QString &tip : {ScanRateTip, TimeoutTip}) {
        const QString field = tip == ScanRateTip ? "scan rate " : "timeout ";
        QTest::newRow(qPrintable(field + "0")) << tip << "0" << acceptable;
        QTest::newRow(qPrintable(field + "99999")) << tip << "99999" << acceptable;
        QTest::newRow(qPrintable(field + "100000")) << tip << "100000" << invalid;
        QTest::newRow(qPrintable(field + "negative")) << tip << "-1" << invalid;
        QTest::newRow(qPrintable(field + "empty")) << tip << "" << intermediate;
    }
    for (const QString &tip : {DelayBeforeTip, DelayAfterTip}) {
        const QString field = tip == DelayBeforeTip ? "delay before " : "delay after ";
        QTest::newRow(qPrintable(field + "0")) << tip << "0" << acceptable;
        QTest::newRow(qPrintable(field + "65535")) << tip << "65535" << acceptable;
        QTest::newRow(qPrintable(field + "65536")) << tip << "65536" << intermediate;
        // Above 65535 but also five digits long, so it can be typed and not committed. Only a
        // sixth digit is refused.
        QTest::newRow(qPrintable(field + "99999")) << tip << "99999" << intermediate;
        QTest::newRow(qPrintable(field + "100000")) << tip << "100000" << invalid;
        QTest::newRow(qPrintable(field + "empty")) << tip << "" << intermediate;
    }
}

void TestConnectionTab::validators()
{
    QFETCH(QString, tip);
    QFETCH(QString, text);
    QFETCH(QValidator::State, state);

    ModbusMaster master;
    ConnectionTab page(&master, nullptr);
    auto *field = childByTip<QLineEdit>(&page, tip);
    QVERIFY(field != nullptr);
    QVERIFY(field->validator() != nullptr);
    // validate() takes the text and the cursor position by non-const reference, so both must be
    // variables. The cursor is put at the end, as after typing.
    int position = text.size();
    QCOMPARE(field->validator()->validate(text, position), state);
}

// Widgets need a QApplication, which this macro creates; the guiless variant would not do.
QTEST_MAIN(TestConnectionTab)
#include "tst_connectiontab.moc"
