// Decoding of read replies into the value signals, from registers served by
// an in-test board through the engine.
#include "device/measurementchannels.h"
#include "device/modbusmaster.h"
#include "support/enginedriver.h"
#include "support/mastersignals.h"
#include "support/registerimage.h"

#include <QLocale>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Every entry of a tab's reads has been answered at least once by then.
constexpr int framesForAFullCycle = 12;

// Register addresses of the Measurement tab's reads.
constexpr int currentsAddress = 0;
constexpr int powersAddress = 72;
constexpr int frequencyAddress = 114;

int requestAddress(const QByteArray &request)
{
    return quint8(request.at(2)) << 8 | quint8(request.at(3));
}

// Serves requests until the frequency read, the last of a Measurement pass,
// has been answered; a request to `silentAddress` gets no answer and runs
// out its time-out, as with a board that stopped answering for a moment.
void serveToEndOfPass(EngineDriver &driver, RegisterImage &board, int silentAddress = -1)
{
    for (int sent = 0; sent < 40; ++sent) {
        const QByteArray request = driver.tickUntilSent();
        QVERIFY(!request.isEmpty());
        const int address = requestAddress(request);
        if (address != silentAddress)
            driver.feed(board.answer(request));
        driver.tick();
        driver.tickUntilIdle();
        if (address == frequencyAddress)
            return;
    }
    QFAIL("no frequency read");
}

// Current 1, power 1 and the frequency, all changed from one reading to the
// next.
void setReading(RegisterImage &board, float current, float power, float frequency)
{
    board.setFloat(currentsAddress, current);
    board.setFloat(powersAddress, power);
    board.setFloat(frequencyAddress, frequency);
}

void store(RegisterImage &board, const QString &format, int address, double raw)
{
    if (format == QLatin1String("f32"))
        board.setFloat(address, float(raw));
    else if (format == QLatin1String("u32"))
        board.setUInt32(address, quint32(raw));
    else
        board.registers[address] = quint16(raw);
}

// The value signals in the order in which they are emitted.
class EmissionLog
{
public:
    explicit EmissionLog(ModbusMaster &m)
    {
        MasterSignals::connectValues(
            m, &m, [this](const QString &name, const QStringList &) { names.append(name); });
    }
    QStringList names;
};

} // namespace

class TestDecoder : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void valueTexts_data();
    void valueTexts();
    void emissionsPerReply_data();
    void emissionsPerReply();
    void zerosBeforeAnyReply_data();
    void zerosBeforeAnyReply();
    void delaysFollowTheBoardOnSettingsTab_data();
    void delaysFollowTheBoardOnSettingsTab();
    void unansweredSettingsBlockKeepsStagedDelays();
    void floatsUseTheDefaultLocale();
    void sampleHoldsOnlyValuesOfItsPass_data();
    void sampleHoldsOnlyValuesOfItsPass();
};

void TestDecoder::initTestCase()
{
    QLocale::setDefault(QLocale::c());
}

void TestDecoder::cleanup()
{
    QLocale::setDefault(QLocale::c());
}

void TestDecoder::valueTexts_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("address");
    QTest::addColumn<double>("raw");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<int>("length"); // -1: a single value, not a list
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("expected");

    QTest::newRow("current 1.5 A, sensor 3, Measurement")
        << 0 << "f32" << 4 << 1.5 << QByteArray("I_Values(QStringList)") << 12 << 2 << "1.50000";
    QTest::newRow("power, sensor 12")
        << 0 << "f32" << 94 << 2.125 << QByteArray("P_Values(QStringList)") << 12 << 11
        << "2.12500";
    QTest::newRow("voltage 3 from the power read")
        << 0 << "f32" << 100 << 230.25 << QByteArray("V_Values(QStringList)") << 3 << 2
        << "230.25000";
    QTest::newRow("frequency") << 0 << "f32" << 114 << 50.0
                               << QByteArray("Freq_Values(QStringList)") << 1 << 0 << "50.00000";
    QTest::newRow("sensitivity 100")
        << 1 << "u16" << 939 << 100.0 << QByteArray("R_Values(QStringList)") << 12 << 0 << "100";
    QTest::newRow("sensitivity 65535 is -1")
        << 1 << "u16" << 950 << 65535.0 << QByteArray("R_Values(QStringList)") << 12 << 11 << "-1";
    QTest::newRow("sensitivity 32768")
        << 1 << "u16" << 940 << 32768.0 << QByteArray("R_Values(QStringList)") << 12 << 1
        << "-32768";
    QTest::newRow("sensitivity 32767") << 1 << "u16" << 940 << 32767.0
                                       << QByteArray("R_Values(QStringList)") << 12 << 1 << "32767";
    QTest::newRow("mode") << 1 << "u16" << 904 << 1.0 << QByteArray("Mode_Value(int)") << -1 << 0
                          << "1";
    QTest::newRow("periods") << 1 << "u16" << 908 << 75.0 << QByteArray("AvgTime_Value(QString)")
                             << -1 << 0 << "75";
    QTest::newRow("current 1.5 A, sensor 3, Calibration")
        << 2 << "f32" << 4 << 1.5 << QByteArray("I_Values(QStringList)") << 12 << 2 << "1.5000";
    QTest::newRow("offset 65526 is -10")
        << 2 << "u16" << 960 << 65526.0 << QByteArray("O_Values(QStringList)") << 15 << 9 << "-10";
    QTest::newRow("voltage-3 offset")
        << 2 << "u16" << 965 << 7.0 << QByteArray("O_Values(QStringList)") << 15 << 14 << "7";
    QTest::newRow("coefficient of voltage 3")
        << 2 << "f32" << 1006 << 1.25 << QByteArray("K_Values(QStringList)") << 15 << 14
        << "1.2500";
    QTest::newRow("calibration voltage 2")
        << 2 << "f32" << 98 << 231.5 << QByteArray("Vc_Values(QStringList)") << 3 << 1
        << "231.5000";
    QTest::newRow("serial number 4000000000 unsigned")
        << 3 << "u32" << 909 << 4000000000.0 << QByteArray("Reg_Values(QStringList)") << 3 << 0
        << "4000000000";
    QTest::newRow("configuration code")
        << 3 << "u32" << 913 << 123456789.0 << QByteArray("Reg_Values(QStringList)") << 3 << 2
        << "123456789";
    QTest::newRow("running-mode flag, Connection tab")
        << 4 << "u16" << 907 << 2.0 << QByteArray("defaultConfig(int)") << -1 << 0 << "2";
}

void TestDecoder::valueTexts()
{
    QFETCH(int, tab);
    QFETCH(QString, format);
    QFETCH(int, address);
    QFETCH(double, raw);
    QFETCH(QByteArray, signal);
    QFETCH(int, length);
    QFETCH(int, position);
    QFETCH(QString, expected);

    ModbusMaster master;
    master.tabChanged(tab);
    EngineDriver driver(master);
    RegisterImage board;
    store(board, format, address, raw);
    QSignalSpy spy(&master, QByteArray("2" + signal).constData());
    QVERIFY(spy.isValid());
    driver.connect();
    driver.serve(board, framesForAFullCycle);

    QVERIFY(!spy.isEmpty());
    const QVariant value = spy.last().at(0);
    if (length < 0) {
        QCOMPARE(value.toString(), expected);
        return;
    }
    const QStringList list = value.toStringList();
    QCOMPARE(list.size(), length);
    QCOMPARE(list.at(position), expected);
}

void TestDecoder::emissionsPerReply_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("Measurement") << 0
                                 << QStringList{"defaultConfig", "I_Values", "P_Values", "V_Values",
                                                "Freq_Values"};
    QTest::newRow("Settings") << 1
                              << QStringList{"defaultConfig", "R_Values", "Mode_Value",
                                             "AvgTime_Value"};
    QTest::newRow("Calibration") << 2
                                 << QStringList{"defaultConfig", "I_Values", "O_Values", "K_Values",
                                                "Vc_Values"};
    QTest::newRow("Register Data") << 3 << QStringList{"defaultConfig", "Reg_Values"};
    QTest::newRow("Connection: only the flag") << 4 << QStringList{"defaultConfig"};
    QTest::newRow("no tab: only the flag") << -1 << QStringList{"defaultConfig"};
}

// Once the tab's reads have all answered, each read reply publishes the
// whole tab once, in a fixed order, whatever request it answered.
void TestDecoder::emissionsPerReply()
{
    QFETCH(int, tab);
    QFETCH(QStringList, names);

    ModbusMaster master;
    master.tabChanged(tab);
    EngineDriver driver(master);
    RegisterImage board;
    EmissionLog log(master);
    driver.connect();
    driver.serve(board, framesForAFullCycle);

    log.names.clear();
    QCOMPARE(driver.serve(board, 1).size(), 1);
    QCOMPARE(log.names, names);
    log.names.clear();
    QCOMPARE(driver.serve(board, 1).size(), 1);
    QCOMPARE(log.names, names);
}

void TestDecoder::zerosBeforeAnyReply_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("zero");

    QTest::newRow("Measurement currents")
        << 0 << QByteArray("I_Values(QStringList)") << 12 << "0.00000";
    QTest::newRow("Measurement voltages")
        << 0 << QByteArray("V_Values(QStringList)") << 3 << "0.00000";
    QTest::newRow("Calibration coefficients")
        << 2 << QByteArray("K_Values(QStringList)") << 15 << "0.0000";
    QTest::newRow("Calibration offsets") << 2 << QByteArray("O_Values(QStringList)") << 15 << "0";
    QTest::newRow("Settings sensitivities")
        << 1 << QByteArray("R_Values(QStringList)") << 12 << "0";
    QTest::newRow("Register Data") << 3 << QByteArray("Reg_Values(QStringList)") << 3 << "0";
}

// closeConnection republishes the tab; with nothing received yet there is
// nothing to publish: the zeros the read requests start with are no reading,
// and a page that took them would show, and could save, values never read.
// Once the board has answered, the same republish carries its values.
void TestDecoder::zerosBeforeAnyReply()
{
    QFETCH(int, tab);
    QFETCH(QByteArray, signal);
    QFETCH(int, length);
    QFETCH(QString, zero);

    ModbusMaster master;
    master.tabChanged(tab);
    QSignalSpy spy(&master, QByteArray("2" + signal).constData());
    QSignalSpy flag(&master, &ModbusMaster::defaultConfig);
    master.closeConnection();
    QCOMPARE(spy.count(), 0);
    QCOMPARE(flag.count(), 0);

    for (int i = 0; i < master.pollListSize(); ++i)
        master.injectReply(i, master.requestValues(i));
    master.closeConnection();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toStringList(), QStringList(QVector<QString>(length, zero).toList()));
    QCOMPARE(flag.count(), 1);
}

void TestDecoder::delaysFollowTheBoardOnSettingsTab_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("delayBefore");
    QTest::addColumn<int>("delayAfter");
    QTest::addColumn<int>("flag");

    QTest::newRow("Settings: the board's 905, 906, 907") << 1 << 2500 << 3100 << 0;
    // Read 5 also covers 905 and 906 but does not stage them.
    QTest::newRow("Connection: the board's delays are not staged") << 4 << 1800 << 1800 << 1;
}

void TestDecoder::delaysFollowTheBoardOnSettingsTab()
{
    QFETCH(int, tab);
    QFETCH(int, delayBefore);
    QFETCH(int, delayAfter);
    QFETCH(int, flag);

    ModbusMaster master;
    master.setNewDelayBefore(QStringLiteral("70"));
    master.setNewDelayAfter(QStringLiteral("80"));
    master.tabChanged(tab);
    EngineDriver driver(master);
    RegisterImage board;
    board.registers[905] = 2500;
    board.registers[906] = 3100;
    board.registers[907] = 0;
    driver.connect();
    driver.serve(board, framesForAFullCycle);

    const ModbusMaster::Staged staged = master.staged();
    QCOMPARE(staged.onBoard.delayBefore, delayBefore);
    QCOMPARE(staged.onBoard.delayAfter, delayAfter);
    QCOMPARE(staged.onBoard.runningModeFlag, flag);
    // What Save Comm Data writes stays what was typed on the Connection tab.
    QCOMPARE(staged.comm.delayBefore, 70);
    QCOMPARE(staged.comm.delayAfter, 80);
}

// Before the board has answered the Settings block, a republish (a reply of
// another entry, or a disconnect) must not replace the staged delays and
// flag with the zeros of the unanswered read: saveCfg would write them.
void TestDecoder::unansweredSettingsBlockKeepsStagedDelays()
{
    ModbusMaster master;
    master.setNewDelayBefore(QStringLiteral("70"));
    master.tabChanged(1);
    EngineDriver driver(master);
    RegisterImage board;
    driver.connect();
    driver.serve(board, 2); // entry 13 (entry 0 is skipped in the first pass)
    master.closeConnection();

    const ModbusMaster::Staged staged = master.staged();
    QCOMPARE(staged.comm.delayBefore, 70);
    QCOMPARE(staged.comm.delayAfter, 1800);
    QCOMPARE(staged.onBoard.runningModeFlag, 1);
}

void TestDecoder::floatsUseTheDefaultLocale()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ModbusMaster master;
    EngineDriver driver(master);
    RegisterImage board;
    board.setFloat(4, 1.5f);
    QSignalSpy spy(&master, &ModbusMaster::I_Values);
    driver.connect();
    driver.serve(board, 4);

    QVERIFY(!spy.isEmpty());
    QCOMPARE(spy.last().at(0).toStringList().at(2), QStringLiteral("1,50000"));
}

void TestDecoder::sampleHoldsOnlyValuesOfItsPass_data()
{
    QTest::addColumn<int>("silentAddress");
    QTest::addColumn<int>("otherTab");

    QTest::newRow("currents read timed out") << currentsAddress << -1;
    QTest::newRow("powers read timed out") << powersAddress << -1;
    QTest::newRow("Settings tab shown mid-pass") << -1 << int(ModbusMaster::SettingsTab);
    QTest::newRow("Calibration tab shown mid-pass") << -1 << int(ModbusMaster::CalibrationTab);
}

// A sample is one moment: after a gap (reads that failed, another tab
// shown), the pass that ends it must not make a sample from values read
// before the gap, with the time stamp of after it. The next whole pass does
// make one, of the new values only.
void TestDecoder::sampleHoldsOnlyValuesOfItsPass()
{
    QFETCH(int, silentAddress);
    QFETCH(int, otherTab);

    ModbusMaster master;
    master.tabChanged(ModbusMaster::MeasurementTab);
    EngineDriver driver(master);
    RegisterImage board;
    setReading(board, 1.0f, 2.0f, 50.0f);
    QSignalSpy samples(&master, &ModbusMaster::Measurement_Values);
    driver.connect();
    serveToEndOfPass(driver, board);
    serveToEndOfPass(driver, board);
    QVERIFY(!samples.isEmpty());
    QCOMPARE(samples.last().at(0).value<QVector<double>>().at(MeasurementChannels::Currents), 1.0);

    // The gap.
    samples.clear();
    setReading(board, 3.0f, 4.0f, 51.0f);
    if (otherTab >= 0) {
        master.tabChanged(otherTab);
        driver.serve(board, 3);
        master.tabChanged(ModbusMaster::MeasurementTab);
    }
    serveToEndOfPass(driver, board, silentAddress);
    QCOMPARE(samples.count(), 0);

    serveToEndOfPass(driver, board);
    QCOMPARE(samples.count(), 1);
    const QVector<double> sample = samples.at(0).at(0).value<QVector<double>>();
    QCOMPARE(sample.at(MeasurementChannels::Currents), 3.0);
    QCOMPARE(sample.at(MeasurementChannels::Powers), 4.0);
    QCOMPARE(sample.at(MeasurementChannels::Frequency), 51.0);
}

QTEST_GUILESS_MAIN(TestDecoder)
#include "tst_decoder.moc"
