// Connection control: construction defaults, the connection text, the
// PC-side and board-side setters, open and close, saveCommSettings.
#include "device/modbusmaster.h"
#include "support/debuglog.h"
#include "support/enginedriver.h"
#include "support/registerimage.h"
#include "support/statustexts.h"
#include "support/tabfixture.h"
#include "support/wireframes.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using StatusTexts::restartMessage;
using StatusTexts::writeOk;

// The hex text of one whole request to slave 1: 01 the slave, 03 read, 0384 the start register,
// 0007 the count, then the two checksum bytes. The tests that show the Connection tab expect it as
// the first frame served.
const QString read5 = QStringLiteral("0103038400074465"); // 900, 7

// Maps the member column of setters_data to a getter, so that one test body can check setters with
// different targets. The PC side is read from lineSettings() and the two times, the board side
// from staged().comm. A new row needs its name here as well.
qlonglong memberValue(const ModbusMaster &m, const QByteArray &name)
{
    if (name == "slaveId")
        return m.slaveId();
    if (name == "portNumber")
        return m.lineSettings().portNumber;
    if (name == "baudRate")
        return m.lineSettings().baudRate;
    if (name == "dataBits")
        return m.lineSettings().dataBits;
    if (name == "parity")
        return m.lineSettings().parity;
    if (name == "stopBits")
        return m.lineSettings().stopBits;
    if (name == "scanRateUs")
        return qlonglong(m.scanRate());
    if (name == "responseTimeoutUs")
        return qlonglong(m.responseTimeout());
    if (name == "newUnitId")
        return m.staged().comm.unitId;
    if (name == "newBaudRate")
        return m.staged().comm.baudRate;
    if (name == "newParity")
        return m.staged().comm.parity;
    if (name == "newStopBits")
        return m.staged().comm.stopBits;
    if (name == "delayBefore")
        return m.staged().comm.delayBefore;
    if (name == "delayAfter")
        return m.staged().comm.delayAfter;
    // No row expects a negative value, so a misspelt member name fails the comparison instead of
    // passing by chance.
    return -1;
}

// The COM ports name files that do not exist: the link starts and finds no
// port. Stopping the link afterwards leaves the master connected and the
// frames in txQueue for the test to take.
void openWithoutLink(ModbusMaster &master)
{
    master.openConnection();
    master.closePortIfOpen();
}

} // namespace

// Each test builds its own ModbusMaster, so no settings carry over from one test or data row to
// the next. What they share is set up once in initTestCase: the default locale and the port paths
// in the environment. Qt Test runs the private slots in the order declared and calls a test once
// for each row of the _data slot of the same name.
class TestConnection : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void constructionDefaults();
    void connectionText_data();
    void connectionText();
    void setters_data();
    void setters();
    void ticksFromTimes_data();
    void ticksFromTimes();
    void slaveAddressReachesOnlyTheNextPollList();
    void closeWhileNotConnectedRepeatsItself();
    void saveCommSettings_data();
    void saveCommSettings();
    void outOfRangeDelayIsRefused();
    void zeroTickTimeoutStillEnds();

private:
    // A member, not a local of initTestCase, because the directory is removed when this object is
    // destroyed, and the environment variables point into it while the tests run.
    QTemporaryDir ports;
};

void TestConnection::initTestCase()
{
    // Number texts follow the default locale: 0.25 is expected below as 0.25000, which a locale
    // with a decimal comma would break.
    QLocale::setDefault(QLocale::c());
    QVERIFY(ports.isValid());
    // Redirects COM1 to COM4 to paths in the fresh temporary directory. No file is created there,
    // so a test that opens a connection can't reach a real serial port of the machine.
    for (int n = 1; n <= 4; ++n)
        qputenv(QByteArray("QX57RV_COM") + QByteArray::number(n),
                ports.filePath(QStringLiteral("missing-com%1").arg(n)).toLocal8Bit());
}

void TestConnection::constructionDefaults()
{
    // The log has to exist before the master: the line compared below is written during
    // construction.
    DebugLog log;
    ModbusMaster master;
    EngineDriver driver(master);

    QCOMPARE(log.lines, QStringList{QStringLiteral(
                            "MODBUS \"Master\"  (BaudRate: 19200 Parity: 2 Port: COM 4 )")});
    // The constructor emits this text before anyone can connect to it.
    QCOMPARE(master.connectionText(), QStringLiteral("COM4: 19200-8-E-1"));
    QCOMPARE(master.slaveId(), 1);
    // These are the values before any connection. Opening one computes the ticks again, and the
    // time-out then becomes 17, as the rows of ticksFromTimes_data show.
    QCOMPARE(master.scanWaitTicks(), 6);
    QCOMPARE(master.responseTimeoutTicks(), 16);
    QCOMPARE(master.pollListSize(), 34);
    QVERIFY(!master.isConnected());

    // Without a connection the engine must stay silent however long it is ticked, so no poll may
    // appear in the transmit queue.
    driver.tick(100);
    QVERIFY(driver.takeTx().isEmpty());
}

void TestConnection::connectionText_data()
{
    // Edits are "setter=text" pairs for applyEdits. The text column reads port, baud rate, data
    // bits, parity letter and stop bits; the debug line gives parity as a number instead: 0 None,
    // 1 Odd, 2 Even.
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("debugLine");

    QTest::newRow("all PC-side setters")
        << QStringList{"setPort=COM2", "setBaudRate=9600", "setParity=None", "setStopBits=2",
                       "setDataBits=7"}
        << "COM2: 9600-7-N-2"
        << "MODBUS \"Master\"  (BaudRate: 9600 Parity: 0 Port: COM 2 )";
    QTest::newRow("data bits 9 stay 9")
        << QStringList{"setDataBits=9"} << "COM4: 19200-9-E-1"
        << "MODBUS \"Master\"  (BaudRate: 19200 Parity: 2 Port: COM 4 )";
    // The setter itself stores 0 for such a text (see setters_data); the fallback to 19200 shows
    // up in what opening the connection reports. The parity edit beside it must still take effect.
    QTest::newRow("baud rate not a number: 19200")
        << QStringList{"setBaudRate=fast", "setParity=Odd"} << "COM4: 19200-8-O-1"
        << "MODBUS \"Master\"  (BaudRate: 19200 Parity: 1 Port: COM 4 )";
    QTest::newRow("port out of range: COM4")
        << QStringList{"setPort=COM7", "setBaudRate=38400"} << "COM4: 38400-8-E-1"
        << "MODBUS \"Master\"  (BaudRate: 38400 Parity: 2 Port: COM 4 )";
}

void TestConnection::connectionText()
{
    QFETCH(QStringList, edits);
    QFETCH(QString, text);
    QFETCH(QString, debugLine);

    ModbusMaster master;
    // The edits come before the spies and the log, so that the counts and lines below belong to
    // opening and closing alone.
    applyEdits(master, edits);
    QSignalSpy info(&master, &Modbus::setConnectionInfo);
    QSignalSpy cleared(&master, &Modbus::clearModbusInfo);
    DebugLog log;

    master.openConnection();
    QVERIFY(master.isConnected());
    QCOMPARE(info.count(), 1);
    QCOMPARE(info.at(0).at(0).toString(), text);
    // Looked up by content rather than by index, because opening a port that doesn't exist may log
    // further lines. Only the order is fixed: the settings line comes somewhere before the final
    // "Connected.".
    const int modbusLine = log.lines.indexOf(debugLine);
    QVERIFY2(modbusLine >= 0, qPrintable(log.lines.join('\n')));
    QCOMPARE(log.lines.last(), QStringLiteral("Connected."));
    QVERIFY(modbusLine < log.lines.size() - 1);

    // Emptied so that the closing can be compared as a complete list: one line and no more.
    log.lines.clear();
    master.closeConnection();
    QVERIFY(!master.isConnected());
    // The spy has been counting since before the opening, so a count of 1 also shows that opening
    // doesn't emit clearModbusInfo.
    QCOMPARE(cleared.count(), 1);
    QCOMPARE(info.count(), 2);
    QCOMPARE(info.at(1).at(0).toString(), QStringLiteral("No connection"));
    QCOMPARE(log.lines, QStringList{QStringLiteral("Disconnected.")});
}

void TestConnection::setters_data()
{
    // The texts are passed to the slot in turn and only the end value is checked. In the "ignored"
    // rows the first text sets a value that differs from the default, so the row fails if the
    // second text is stored or resets the member.
    QTest::addColumn<QByteArray>("slot");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QByteArray>("member");
    QTest::addColumn<qlonglong>("expected");

    QTest::newRow("slave 248 ignored")
        << QByteArray("setSlaveID") << QStringList{"12", "248"} << QByteArray("slaveId") << 12LL;
    QTest::newRow("slave 0 ignored")
        << QByteArray("setSlaveID") << QStringList{"12", "0"} << QByteArray("slaveId") << 12LL;
    QTest::newRow("slave x ignored")
        << QByteArray("setSlaveID") << QStringList{"12", "x"} << QByteArray("slaveId") << 12LL;
    QTest::newRow("slave 247") << QByteArray("setSlaveID") << QStringList{"247"}
                               << QByteArray("slaveId") << 247LL;
    QTest::newRow("unit ID 248 ignored") << QByteArray("setNewUnitID") << QStringList{"30", "248"}
                                         << QByteArray("newUnitId") << 30LL;
    QTest::newRow("unit ID 0 ignored")
        << QByteArray("setNewUnitID") << QStringList{"30", "0"} << QByteArray("newUnitId") << 30LL;
    QTest::newRow("port: last character")
        << QByteArray("setPort") << QStringList{"COM3"} << QByteArray("portNumber") << 3LL;
    QTest::newRow("baud rate") << QByteArray("setBaudRate") << QStringList{"9600"}
                               << QByteArray("baudRate") << 9600LL;
    // Unlike an invalid slave address, which leaves the old value, an unreadable baud rate
    // replaces 9600 with 0.
    QTest::newRow("baud rate not a number")
        << QByteArray("setBaudRate") << QStringList{"9600", "fast"} << QByteArray("baudRate")
        << 0LL;
    QTest::newRow("parity Odd") << QByteArray("setParity") << QStringList{"Odd"}
                                << QByteArray("parity") << 1LL;
    QTest::newRow("parity None") << QByteArray("setParity") << QStringList{"None"}
                                 << QByteArray("parity") << 0LL;
    // The match is case-sensitive: "even" is not taken as Even (2), and the parity stays at Odd
    // (1).
    QTest::newRow("parity other text ignored")
        << QByteArray("setParity") << QStringList{"Odd", "even"} << QByteArray("parity") << 1LL;
    QTest::newRow("data bits 9 stored")
        << QByteArray("setDataBits") << QStringList{"9"} << QByteArray("dataBits") << 9LL;
    QTest::newRow("stop bits") << QByteArray("setStopBits") << QStringList{"2"}
                               << QByteArray("stopBits") << 2LL;
    // Typed in milliseconds but kept in microseconds: 100 becomes 100000. The board delays further
    // down are typed in microseconds and stored unscaled.
    QTest::newRow("scan rate in ms") << QByteArray("setNewScanRate") << QStringList{"100"}
                                     << QByteArray("scanRateUs") << 100000LL;
    QTest::newRow("time-out not a number")
        << QByteArray("setNewResponseTimeout") << QStringList{"x"}
        << QByteArray("responseTimeoutUs") << 0LL;
    QTest::newRow("board baud rate") << QByteArray("setNewBaudRate") << QStringList{"38400"}
                                     << QByteArray("newBaudRate") << 38400LL;
    QTest::newRow("board parity None")
        << QByteArray("setNewParity") << QStringList{"None"} << QByteArray("newParity") << 0LL;
    QTest::newRow("board parity other text ignored")
        << QByteArray("setNewParity") << QStringList{"None", "EVEN"} << QByteArray("newParity")
        << 0LL;
    QTest::newRow("board stop bits")
        << QByteArray("setNewStopBits") << QStringList{"2"} << QByteArray("newStopBits") << 2LL;
    // The setter accepts a value too large for a 16-bit register. The range is enforced later, by
    // saveCommSettings, as outOfRangeDelayIsRefused checks.
    QTest::newRow("delay before in us") << QByteArray("setNewDelayBefore") << QStringList{"70000"}
                                        << QByteArray("delayBefore") << 70000LL;
    QTest::newRow("delay after not a number")
        << QByteArray("setNewDelayAfter") << QStringList{"x"} << QByteArray("delayAfter") << 0LL;
}

void TestConnection::setters()
{
    QFETCH(QByteArray, slot);
    QFETCH(QStringList, texts);
    QFETCH(QByteArray, member);
    QFETCH(qlonglong, expected);

    ModbusMaster master;
    // Calling by name lets the slot be a data column. invokeMethod returns false if no slot has
    // that name and a QString parameter, so a renamed slot fails here. The master lives in this
    // thread, so the call is direct and the value is set when it returns.
    for (const QString &text : texts)
        QVERIFY(QMetaObject::invokeMethod(&master, slot.constData(), Q_ARG(QString, text)));
    QCOMPARE(memberValue(master, member), expected);
}

void TestConnection::ticksFromTimes_data()
{
    QTest::addColumn<QByteArray>("slot");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("scanTicks");
    QTest::addColumn<int>("timeoutTicks");

    // The scan wait keeps whole ticks; the time-out is rounded up, so that
    // it, and the guard time after it, never end before the time given.
    QTest::newRow("scan 100 ms") << QByteArray("setNewScanRate") << "100" << 3 << 17;
    QTest::newRow("scan 200 ms") << QByteArray("setNewScanRate") << "200" << 6 << 17;
    QTest::newRow("scan 30 ms") << QByteArray("setNewScanRate") << "30" << 0 << 17;
    QTest::newRow("scan 31 ms") << QByteArray("setNewScanRate") << "31" << 1 << 17;
    QTest::newRow("time-out 1000 ms") << QByteArray("setNewResponseTimeout") << "1000" << 6 << 33;
    QTest::newRow("time-out 10 ms") << QByteArray("setNewResponseTimeout") << "10" << 6 << 1;
}

void TestConnection::ticksFromTimes()
{
    QFETCH(QByteArray, slot);
    QFETCH(QString, text);
    QFETCH(int, scanTicks);
    QFETCH(int, timeoutTicks);

    ModbusMaster master;
    QVERIFY(QMetaObject::invokeMethod(&master, slot.constData(), Q_ARG(QString, text)));
    // Settings of the PC side wait for the next connection.
    QCOMPARE(master.scanWaitTicks(), 6);
    QCOMPARE(master.responseTimeoutTicks(), 16);
    // Opening is the step that turns the stored times into ticks, so the same two getters are
    // compared before and after it.
    master.openConnection();
    QCOMPARE(master.scanWaitTicks(), scanTicks);
    QCOMPARE(master.responseTimeoutTicks(), timeoutTicks);
    master.closeConnection();
}

void TestConnection::slaveAddressReachesOnlyTheNextPollList()
{
    ModbusMaster master;
    EngineDriver driver(master);
    // Set before the connection is opened, because the poll list takes the address over at that
    // moment.
    master.setSlaveID(QStringLiteral("12"));
    openWithoutLink(master);

    // Every entry must carry the new address, not just the ones the frames below happen to show.
    for (int i = 0; i < master.pollListSize(); ++i)
        QCOMPARE(master.requestValues(i).slaveId, 12);
    // The new connection's pass starts at entry 0, the running-mode read,
    // and goes on with read 1, all of slave 12.
    QCOMPARE(WireFrames::hex(driver.tickUntilSent()), QStringLiteral("0C03038B0001F579"));

    // While connected the address is the engine's transaction record.
    master.setSlaveID(QStringLiteral("20"));
    // No board answers here. Twenty ticks are more than the default time-out of 17, so the first
    // request can run out and polling can move on.
    driver.tick(20);
    // Still 0C, slave 12; address 20 would put 14 in the first byte. The frame reads 24 registers
    // from 0, and the one after it 30 registers from 72.
    QCOMPARE(WireFrames::hex(driver.tickUntilSent()), QStringLiteral("0C030000001844DD"));
    QCOMPARE(master.requestValues(2).slaveId, 12);
    QCOMPARE(WireFrames::hex(driver.tickUntilSent()), QStringLiteral("0C030048001E44C9"));
    master.closeConnection();
}

void TestConnection::closeWhileNotConnectedRepeatsItself()
{
    ModbusMaster master;
    EngineDriver driver(master);
    // Closing republishes values only for reads that have been answered, so both replies are
    // injected first. The one for the currents carries a value other than zero, which can be
    // recognised in the signal; the one for the running mode is what lets defaultConfig be
    // emitted.
    PollingMaster::RequestValues reply = master.requestValues(ModbusMaster::CurrentsRead);
    reply.floatValues[0] = 0.25f;
    master.injectReply(ModbusMaster::CurrentsRead, reply);
    master.injectReply(ModbusMaster::RunningModeRead,
                       master.requestValues(ModbusMaster::RunningModeRead));
    QSignalSpy info(&master, &Modbus::setConnectionInfo);
    QSignalSpy cleared(&master, &Modbus::clearModbusInfo);
    QSignalSpy currents(&master, &ModbusMaster::I_Values);
    QSignalSpy flag(&master, &ModbusMaster::defaultConfig);
    DebugLog log;

    // The second call must do all that the first did, signals and log line included: there is no
    // early return when nothing is connected.
    master.closeConnection();
    master.closeConnection();

    QCOMPARE(cleared.count(), 2);
    QCOMPARE(info.count(), 2);
    QCOMPARE(info.at(0).at(0).toString(), QStringLiteral("No connection"));
    QCOMPARE(info.at(1).at(0).toString(), QStringLiteral("No connection"));
    QCOMPARE(currents.count(), 2);
    QCOMPARE(currents.at(0).at(0).toStringList().at(0), QStringLiteral("0.25000"));
    QCOMPARE(currents.at(1).at(0).toStringList(), currents.at(0).at(0).toStringList());
    QCOMPARE(flag.count(), 2);
    QCOMPARE(log.lines, (QStringList{"Disconnected.", "Disconnected."}));

    // Closing also leaves the engine at its starting point: first poll entry, no jump pending
    // (-1), no write waiting. The ticks after that confirm that nothing is sent.
    QVERIFY(!master.isConnected());
    QCOMPARE(master.pollPosition(), 0);
    QCOMPARE(master.jumpTarget(), -1);
    QVERIFY(master.queuedWrites().isEmpty());
    driver.tick(50);
    QVERIFY(driver.takeTx().isEmpty());
}

void TestConnection::saveCommSettings_data()
{
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QString>("frame");

    // 900-906: unit ID, baud rate, parity, stop bits, mode 1 from the board,
    // delay before, delay after.
    QTest::newRow("defaults") << QStringList{} << "0110038400070E00014B000002000100010708070878B7";
    // The largest delay a 16-bit register can hold must still be written, which marks the accepted
    // side of the limit tested in outOfRangeDelayIsRefused.
    QTest::newRow("delay 65535") << QStringList{"setNewDelayBefore=65535"}
                                 << WireFrames::hex(WireFrames::blockWrite(
                                        900, {1, 19200, 2, 1, 1, 65535, 1800}));
    // The new unit ID 17 appears as data (0011), while the frame itself still goes to slave 01,
    // the address the board answers to until it takes over the new settings.
    QTest::newRow("board-side edits") << QStringList{"setNewUnitID=17", "setNewBaudRate=9600",
                                                     "setNewParity=Odd", "setNewStopBits=2"}
                                      << "0110038400070E0011258000010002000107080708A142";
}

// A delay outside 16 bits was cut to its low 16 bits (70000 became 4464)
// and reported as saved: it is refused, and nothing is written.
void TestConnection::outOfRangeDelayIsRefused()
{
    ModbusMaster master;
    master.tabChanged(ModbusMaster::ConnectionTab);
    EngineDriver driver(master);
    RegisterImage board;
    QSignalSpy refused(&master, &ModbusMaster::saveRefused);
    driver.connect();
    // Completes one ordinary read first, so that the save is tried on a working connection.
    QCOMPARE(WireFrames::hex(driver.serve(board, 1)), QStringList{read5});

    master.setNewDelayBefore("70000");
    master.saveCommSettings();
    // The signal must fire once, and its text must name the rejected value so that the user can
    // see which entry to correct.
    QCOMPARE(refused.count(), 1);
    QVERIFY2(refused.at(0).at(0).toString().contains("70000"),
             qPrintable(refused.at(0).at(0).toString()));
    // Three further frames are watched because a write is sent by the polling, not by the save
    // call itself. A write would start with 0110, where a read from slave 1 starts with 0103.
    for (const QString &frame : WireFrames::hex(driver.serve(board, 3)))
        QVERIFY2(frame.startsWith(QLatin1String("0103")), qPrintable(frame));
}

void TestConnection::saveCommSettings()
{
    QFETCH(QStringList, edits);
    QFETCH(QString, frame);

    ModbusMaster master;
    master.tabChanged(ModbusMaster::ConnectionTab);
    EngineDriver driver(master);
    RegisterImage board;
    // Mode is not among the edits: the written block takes it from register 904 as read from the
    // board. That is why read 5 has to be served before the save.
    board.registers[904] = 1;
    QSignalSpy info(&master, &Modbus::setModbusInfo);
    QSignalSpy message(&master, &ModbusMaster::modbusOKMessage);
    driver.connect();
    QCOMPARE(WireFrames::hex(driver.serve(board, 1)), QStringList{read5});

    applyEdits(master, edits);
    master.saveCommSettings();
    QCOMPARE(WireFrames::hex(driver.serve(board, 1)), QStringList{frame});
    // Only the last message is compared, since the read served earlier may have produced others.
    QCOMPARE(info.last().at(0).toString(), writeOk);
    QCOMPARE(message.count(), 1);
    // On this tab the poll alternates between read 5 and the running-mode read at 907 (038B). A
    // repeated write would show up as a 0110 frame among these three.
    QCOMPARE(message.at(0).at(0).toString(), restartMessage);
    // Polling goes on after the written entry, and the write is not repeated.
    QCOMPARE(WireFrames::hex(driver.serve(board, 3)),
             (QStringList{read5, QStringLiteral("0103038B0001F464"), read5}));
}

// A time-out shorter than one tick gives 0 ticks; the transaction must still
// end, as a time-out, rather than wait for a reply for ever.
void TestConnection::zeroTickTimeoutStillEnds()
{
    ModbusMaster master;
    EngineDriver driver(master);
    // Attached before the opening, so the count of 1 below also shows that a missing port adds no
    // message of its own.
    QSignalSpy info(&master, &Modbus::setModbusInfo);
    master.setNewResponseTimeout(QStringLiteral("10"));
    openWithoutLink(master);
    // Rounding up turns 10 ms into one tick, the shortest wait the engine is given here.
    QCOMPARE(master.responseTimeoutTicks(), 1);

    QVERIFY(!driver.tickUntilSent().isEmpty());
    // Three ticks are enough for the one-tick time-out to pass and the engine to return to idle.
    // The single message and the count of 1 show that the transaction ended as a time-out and was
    // reported once.
    driver.tick(3);
    QVERIFY(driver.isIdle());
    QCOMPARE(info.count(), 1);
    QCOMPARE(info.at(0).at(0).toString(),
             QStringLiteral("<font color='Red'>Response timout!</font>"));
    QCOMPARE(master.countedTimeouts(), 1);
    master.closeConnection();
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"
