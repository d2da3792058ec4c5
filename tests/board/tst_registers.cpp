// The virtual board's register map and what it does with writes, seen
// through libmodbus as the master. Each test gets a freshly started board.
#include "boardcodes.h"
#include "linemaster.h"
#include "support/boardprocess.h"
#include "support/waits.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// The request that send() makes for a data row. One value and several are separate kinds because
// they go through different write calls of the master.
enum class Kind { Read, ReadInput, WriteOne, WriteMany };

// One write to the board; a negative value stands for a read of the address,
// which must not disturb a guarded sequence.
struct Step
{
    int address;
    int value;
};
using Steps = QVector<Step>;

// Each value is cut to 16 bits, so negative register contents are written as their unsigned form:
// 65531 stands for -5.
std::vector<std::uint16_t> words(const QVector<int> &values)
{
    return std::vector<std::uint16_t>(values.begin(), values.end());
}

// Splits each number into two registers, high word first: 240115007 becomes 3663 and 56639, since
// 3663 * 65536 + 56639 gives it back.
std::vector<std::uint16_t> uint32Words(std::initializer_list<std::uint32_t> values)
{
    std::vector<std::uint16_t> result;
    for (std::uint32_t v : values) {
        result.push_back(static_cast<std::uint16_t>(v >> 16));
        result.push_back(static_cast<std::uint16_t>(v & 0xFFFF));
    }
    return result;
}

// The margin is a share of the expected value: 230 with 0.05 accepts 218.5 to 241.5. An expected
// value of 0 accepts only 0, and a reading that is not a number is never near.
bool near(double actual, double expected, double relative)
{
    return std::fabs(actual - expected) <= std::fabs(expected) * relative;
}

} // namespace

// Lets QtTest keep these types in data columns and hand them back through QFETCH. It has to stand
// outside the unnamed namespace and before the first use.
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Steps)

class TestRegisters : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init() and cleanup() around each data row, not just each function, so no row
    // sees registers changed by another.
    void init();
    void cleanup();
    void readsEveryBlock_data();
    void readsEveryBlock();
    void refusesRequests_data();
    void refusesRequests();
    void storesConfiguration_data();
    void storesConfiguration();
    void resetNeedsAccessCodeJustBefore_data();
    void resetNeedsAccessCodeJustBefore();
    void registrationNeedsAccessCode_data();
    void registrationNeedsAccessCode();
    void offsetCommandsRecalculateTheirOffsets_data();
    void offsetCommandsRecalculateTheirOffsets();
    void constantGivesCoefficient_data();
    void constantGivesCoefficient();
    void calibratesAllCurrentsInOneWrite();
    void takesNewUnitIdAfterReply();
    void liveValuesArePlausible();

private:
    // Returns an empty vector when the read fails, so that a comparison of size or contents fails
    // in the caller.
    std::vector<std::uint16_t> readBlock(int address, int count);
    int send(const Kind kind, int address, const QVector<int> &values);

    // Declared before the master so that it is destroyed after it: the master never outlives the
    // board whose link it holds open.
    std::unique_ptr<BoardProcess> board;
    std::unique_ptr<LineMaster> master;
};

// The board comes first because the master opens the link that the running board provides. A
// failed check here keeps the test itself from running.
void TestRegisters::init()
{
    board = std::make_unique<BoardProcess>();
    QVERIFY2(board->start({"--seed", "7"}), board->standardError().constData());
    master = std::make_unique<LineMaster>(board->linkPath());
    QVERIFY(master->isOpen());
}

void TestRegisters::cleanup()
{
    // The port is closed while the board still runs. It also comes before the comparison, which
    // leaves the function when it fails.
    master.reset();
    QCOMPARE(board->stop(SIGTERM), 0);
    board.reset();
}

std::vector<std::uint16_t> TestRegisters::readBlock(int address, int count)
{
    std::vector<std::uint16_t> values;
    const int error = master->read(address, count, values);
    if (error != 0) {
        qWarning("read of %d+%d failed: %s", address, count, modbus_strerror(error));
        values.clear();
    }
    return values;
}

// Returns 0 or the master's error code. For the two reads the first value is the number of
// registers, 1 if the list is empty; for writes the values are the register contents.
int TestRegisters::send(const Kind kind, int address, const QVector<int> &values)
{
    switch (kind) {
    case Kind::Read: {
        std::vector<std::uint16_t> read;
        return master->read(address, values.value(0, 1), read);
    }
    case Kind::ReadInput:
        return master->readInputRegisters(address, values.value(0, 1));
    case Kind::WriteOne:
        return master->write(address, static_cast<std::uint16_t>(values.value(0)));
    case Kind::WriteMany:
        return master->write(address, words(values));
    }
    // Reached only with a value outside the enumeration; it matches none of the expected codes.
    return -1;
}

void TestRegisters::readsEveryBlock_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("count");
    QTest::newRow("currents") << 0 << 24;
    // Twelve powers as floats fill 72 to 95, and three voltages 96 to 101.
    QTest::newRow("powers and voltages") << 72 << 30;
    QTest::newRow("frequency") << 114 << 2;
    QTest::newRow("digital inputs") << 300 << 8;
    QTest::newRow("configuration and registration") << 900 << 15;
    // A single register inside the block above: a read need not start at a block's beginning or
    // cover it whole.
    QTest::newRow("running-mode flag") << 907 << 1;
    QTest::newRow("counter configuration") << 929 << 8;
    // The longest read, 939 to 1007: twelve sensitivities, fifteen offsets, twelve Vscr codes and
    // fifteen coefficients of two registers each, 12 + 15 + 12 + 30 = 69.
    QTest::newRow("sensitivities to coefficients") << 939 << 69;
}

void TestRegisters::readsEveryBlock()
{
    QFETCH(int, address);
    QFETCH(int, count);
    // A refused read counts as size 0, and readBlock() has already logged the reason.
    QCOMPARE(static_cast<int>(readBlock(address, count).size()), count);
}

// Unknown addresses, reads of write-only registers and writes of measured
// values are illegal addresses; values the board cannot take, and guarded
// writes without the access code, are illegal data values.
void TestRegisters::refusesRequests_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("address");
    QTest::addColumn<QVector<int>>("values"); // for reads: the count
    QTest::addColumn<int>("expected");
    // libmodbus reports the board's exception replies as these error codes, so a row can tell a
    // wrong address from a wrong value.
    const int address = EMBXILADD;
    const int value = EMBXILVAL;
    const auto nan = LineMaster::floatWords(std::numeric_limits<float>::quiet_NaN());

    QTest::newRow("read after currents") << Kind::Read << 24 << QVector<int>{1} << address;
    // Registers 20 to 24: the first four exist, the last does not, and the request is refused as a
    // whole.
    QTest::newRow("read across end of currents") << Kind::Read << 20 << QVector<int>{5} << address;
    QTest::newRow("read after voltages") << Kind::Read << 102 << QVector<int>{1} << address;
    QTest::newRow("read into frequency") << Kind::Read << 113 << QVector<int>{2} << address;
    QTest::newRow("read after frequency") << Kind::Read << 116 << QVector<int>{1} << address;
    QTest::newRow("read before inputs") << Kind::Read << 299 << QVector<int>{2} << address;
    QTest::newRow("read after inputs") << Kind::Read << 308 << QVector<int>{1} << address;
    QTest::newRow("read before configuration") << Kind::Read << 899 << QVector<int>{2} << address;
    QTest::newRow("read after registration") << Kind::Read << 915 << QVector<int>{1} << address;
    QTest::newRow("read command register") << Kind::Read << 919 << QVector<int>{1} << address;
    QTest::newRow("read access register") << Kind::Read << 924 << QVector<int>{1} << address;
    QTest::newRow("read between blocks") << Kind::Read << 937 << QVector<int>{2} << address;
    QTest::newRow("read constants") << Kind::Read << 1008 << QVector<int>{2} << address;
    // Registers 1000 to 1009: eight belong to coefficients that can be read, the last two to the
    // first constant, which cannot.
    QTest::newRow("read coefficients into constants")
        << Kind::Read << 1000 << QVector<int>{10} << address;
    QTest::newRow("read past the map") << Kind::Read << 1038 << QVector<int>{1} << address;
    // Address 0 can be read as a holding register, so here it is the function that is refused, not
    // the address.
    QTest::newRow("input registers") << Kind::ReadInput << 0 << QVector<int>{1} << EMBXILFUN;

    QTest::newRow("write current") << Kind::WriteOne << 0 << QVector<int>{1} << address;
    QTest::newRow("write frequency") << Kind::WriteOne << 114 << QVector<int>{1} << address;
    QTest::newRow("write input value") << Kind::WriteOne << 300 << QVector<int>{1} << address;
    QTest::newRow("write offset") << Kind::WriteOne << 951 << QVector<int>{1} << address;
    QTest::newRow("write coefficient") << Kind::WriteOne << 978 << QVector<int>{1} << address;
    QTest::newRow("write unknown") << Kind::WriteOne << 915 << QVector<int>{1} << address;
    // 935 and 936 are the last counter modes and can be written; 937 and 938 belong to no block.
    QTest::newRow("write across a gap")
        << Kind::WriteMany << 935 << QVector<int>{0, 0, 0, 0} << address;

    // This row and the next lie just outside the unit IDs that Modbus gives to single devices, 1
    // to 247.
    QTest::newRow("unit ID 0") << Kind::WriteOne << 900 << QVector<int>{0} << value;
    QTest::newRow("unit ID 248") << Kind::WriteOne << 900 << QVector<int>{248} << value;
    QTest::newRow("baud rate 12345") << Kind::WriteOne << 901 << QVector<int>{12345} << value;
    QTest::newRow("parity 3") << Kind::WriteOne << 902 << QVector<int>{3} << value;
    QTest::newRow("stop bits 0") << Kind::WriteOne << 903 << QVector<int>{0} << value;
    // The second value is a good one: a single bad value refuses the whole write.
    QTest::newRow("mode 2") << Kind::WriteMany << 904 << QVector<int>{2, 1800} << value;
    QTest::newRow("access register 5") << Kind::WriteOne << 924 << QVector<int>{5} << value;
    QTest::newRow("command without access code")
        << Kind::WriteOne << 919 << QVector<int>{BoardCodes::offsetCodeI} << value;
    QTest::newRow("two command registers at once")
        << Kind::WriteMany << 920
        << QVector<int>{BoardCodes::offsetCodeV1, BoardCodes::offsetCodeV2} << value;
    QTest::newRow("registration without access code")
        << Kind::WriteMany << 909 << QVector<int>{0, 1, 0, 2, 0, 3} << value;
    // 0x4120 is the high word of the float 10.0 (0x41200000). A constant is taken only with both
    // its words in one write.
    QTest::newRow("half a constant") << Kind::WriteOne << 1008 << QVector<int>{0x4120} << value;
    // 1009 is the low word of the first constant and 1010 the high word of the second, so the two
    // words belong to different floats.
    QTest::newRow("constant off its pair")
        << Kind::WriteMany << 1009 << QVector<int>{0x4120, 0} << value;
    // 1010 is the proper start of a pair, which leaves the value itself as the only ground for the
    // refusal.
    QTest::newRow("constant not a number")
        << Kind::WriteMany << 1010 << QVector<int>{nan[0], nan[1]} << value;
}

// A refused write leaves the configuration it would have changed as it was.
void TestRegisters::refusesRequests()
{
    QFETCH(Kind, kind);
    QFETCH(int, address);
    QFETCH(QVector<int>, values);
    QFETCH(int, expected);
    // Filled only where the written address can also be read. Command registers and constants
    // refuse reads, so their rows check the error code alone.
    std::vector<std::uint16_t> before;
    // Measured values drift by themselves; configuration registers do not.
    const bool readable = kind != Kind::Read && kind != Kind::ReadInput && address >= 900 &&
                          master->read(address, values.size(), before) == 0;
    // The earlier read and this request go to the same board, so the comparison below shows
    // whether a refused write left anything behind.
    const int error = send(kind, address, values);
    QVERIFY2(error == expected, modbus_strerror(error));
    if (readable) {
        QCOMPARE(readBlock(address, values.size()), before);
    }
}

void TestRegisters::storesConfiguration_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<QVector<int>>("values");
    // Covers 904 to 908, so the fourth value sets the running-mode flag at 907.
    QTest::newRow("mode, delays, running mode, periods")
        << 904 << QVector<int>{0, 1000, 2000, 1, 100};
    QTest::newRow("roll values and counter modes")
        << 929 << QVector<int>{500, 600, 700, 800, 1, 2, 3, 0};
    // 65531 is -5 as a signed 16-bit number; it must come back as the same word.
    QTest::newRow("sensitivities, one negative")
        << 939 << QVector<int>{150, 65531, 100, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    QTest::newRow("Vscr codes") << 966 << QVector<int>{1, 2, 3, 0, 3, 2, 1, 1, 1, 2, 2, 2};
    QTest::newRow("communication block")
        << 901 << QVector<int>{9600, 0, 2, 1}; // the unit ID stays, so the board still answers
}

void TestRegisters::storesConfiguration()
{
    QFETCH(int, address);
    QFETCH(QVector<int>, values);
    QCOMPARE(master->write(address, words(values)), 0);
    // Compares length and contents together; a failed read gives an empty vector and fails here.
    QCOMPARE(readBlock(address, values.size()), words(values));
}

// The steps run just before the command is written to 923. The last column decides both the
// expected reply and the register values afterwards.
void TestRegisters::resetNeedsAccessCodeJustBefore_data()
{
    QTest::addColumn<Steps>("before");
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("resets");
    const int unlock = BoardCodes::unlockCode;
    const int reset = BoardCodes::resetCode;
    QTest::newRow("no access code") << Steps{} << reset << false;
    QTest::newRow("access code") << Steps{{924, unlock}} << reset << true;
    // The -1 makes the step a read of 907, which must leave the sequence open.
    QTest::newRow("access code, then a read") << Steps{{924, unlock}, {907, -1}} << reset << true;
    // Flipping one bit gives a code that is certain to differ from the right one, whatever that
    // is.
    QTest::newRow("wrong access code") << Steps{{924, unlock ^ 0x0100}} << reset << false;
    // 940 is an ordinary sensitivity that needs no access code, yet writing it ends the sequence.
    QTest::newRow("another write in between") << Steps{{924, unlock}, {940, 77}} << reset << false;
    QTest::newRow("sequence already closed") << Steps{{924, unlock}, {924, 1}} << reset << false;
    // The sequence is open, but the code is the one for current offsets and does not fit the reset
    // register.
    QTest::newRow("wrong command code")
        << Steps{{924, unlock}} << static_cast<int>(BoardCodes::offsetCodeI) << false;
}

// The board leaves the bench configured (flag 0); a reset brings back the
// factory values and flag 1.
void TestRegisters::resetNeedsAccessCodeJustBefore()
{
    QFETCH(Steps, before);
    QFETCH(int, command);
    QFETCH(bool, resets);
    QCOMPARE(master->readOne(907), 0);
    // 150 differs from the factory value of 100, so a reset can be seen. It is written before the
    // steps because any write after the access code would close the sequence.
    QCOMPARE(master->write(939, 150), 0);
    for (const Step &step : before) {
        if (step.value < 0) {
            QVERIFY(master->readOne(step.address) >= 0);
        } else {
            // The result is not checked, since a step may itself be one the board refuses; the
            // reply to the command decides the test.
            master->write(step.address, static_cast<std::uint16_t>(step.value));
        }
    }
    const int error = master->write(923, static_cast<std::uint16_t>(command));
    QVERIFY2(error == (resets ? 0 : EMBXILVAL), modbus_strerror(error));
    // Closes the sequence, whether or not it was open, before the registers are examined.
    QCOMPARE(master->write(924, 1), 0);
    QCOMPARE(master->readOne(907), resets ? 1 : 0);
    // Both outcomes are checked on the registers too: 100 after a reset, 150 when the command was
    // refused.
    QCOMPARE(master->readOne(939), resets ? 100 : 150);
}

void TestRegisters::registrationNeedsAccessCode_data()
{
    QTest::addColumn<bool>("unlocked");
    QTest::newRow("with access code") << true;
    QTest::newRow("without access code") << false;
}

// Serial number, firmware version and configuration code, high word first.
void TestRegisters::registrationNeedsAccessCode()
{
    QFETCH(bool, unlocked);
    // Kept for the locked row, where the six registers must be unchanged after the refusal.
    const auto original = readBlock(909, 6);
    // Three numbers fill the six registers 909 to 914. 4000000000 is too large for a signed 32-bit
    // number and becomes 61035 and 10240.
    const auto written = uint32Words({240115007, 4000000000u, 123456789});
    if (unlocked) {
        QCOMPARE(master->write(924, BoardCodes::unlockCode), 0);
    }
    QCOMPARE(master->write(909, written), unlocked ? 0 : EMBXILVAL);
    QCOMPARE(master->write(924, 1), 0);
    QCOMPARE(readBlock(909, 6), unlocked ? written : original);
}

// The command for the currents renews twelve offsets, 951 to 962; each voltage has a command of
// its own for a single offset, 963 to 965.
void TestRegisters::offsetCommandsRecalculateTheirOffsets_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("first"); // the offsets that change
    QTest::addColumn<int>("count");
    QTest::newRow("currents") << 919 << int(BoardCodes::offsetCodeI) << 951 << 12;
    QTest::newRow("voltage 1") << 920 << int(BoardCodes::offsetCodeV1) << 963 << 1;
    QTest::newRow("voltage 2") << 921 << int(BoardCodes::offsetCodeV2) << 964 << 1;
    QTest::newRow("voltage 3") << 922 << int(BoardCodes::offsetCodeV3) << 965 << 1;
}

void TestRegisters::offsetCommandsRecalculateTheirOffsets()
{
    QFETCH(int, command);
    QFETCH(int, code);
    QFETCH(int, first);
    QFETCH(int, count);
    // All fifteen offsets are read, not just those of the command, so that a change in a neighbour
    // is noticed.
    const auto before = readBlock(951, 15);
    // The access code must come directly before the command; a write between the two would close
    // the sequence.
    QCOMPARE(master->write(924, BoardCodes::unlockCode), 0);
    QCOMPARE(master->write(command, static_cast<std::uint16_t>(code)), 0);
    QCOMPARE(master->write(924, 1), 0);
    const auto after = readBlock(951, 15);
    QCOMPARE(after.size(), before.size());
    for (int reg = 951; reg < 966; ++reg) {
        const std::size_t i = static_cast<std::size_t>(reg - 951);
        const bool changes = reg >= first && reg < first + count;
        // Checks both directions: offsets of the command must differ from before, all others must
        // be the same. For voltage 2 only 964 may change.
        QVERIFY2((after[i] != before[i]) == changes, qPrintable(QString("offset %1").arg(reg)));
        // The register holds a signed number: without the cast an offset of -5 would count as
        // 65531 and break the limit of 100.
        QVERIFY(std::abs(static_cast<std::int16_t>(after[i])) <= 100);
    }
}

// Constants and coefficients are laid out alike, two registers per channel with the voltages after
// the twelve currents. Current 12 is 22 registers into each block: 1008 + 22 = 1030 and 978 + 22 =
// 1000.
void TestRegisters::constantGivesCoefficient_data()
{
    QTest::addColumn<int>("measured");
    QTest::addColumn<int>("constant");
    QTest::addColumn<int>("coefficient");
    QTest::newRow("current 1") << 0 << 1008 << 978;
    QTest::newRow("current 12") << 22 << 1030 << 1000;
    QTest::newRow("voltage 1") << 96 << 1032 << 1002;
    QTest::newRow("voltage 3") << 100 << 1036 << 1006;
}

// Calibrating against twice the reading gives a coefficient of about 2, and
// the sensor then reads the reference. Values drift slowly, hence the margin.
void TestRegisters::constantGivesCoefficient()
{
    QFETCH(int, measured);
    QFETCH(int, constant);
    QFETCH(int, coefficient);
    // Starting from exactly 1, the reading is uncorrected, so doubling it must lead to a
    // coefficient of 2. With a reading of 5 the reference is 10, and 10 / 5 = 2.
    QCOMPARE(master->readFloat(coefficient), 1.0f);
    const float reference = 2.0f * master->readFloat(measured);
    // A reading of 0 would give no ratio to calibrate with.
    QVERIFY(reference > 0.0f);
    QCOMPARE(master->writeFloat(constant, reference), 0);
    // The margin of 0.05 accepts coefficients from 1.9 to 2.1.
    QVERIFY2(near(master->readFloat(coefficient), 2.0, 0.05),
             qPrintable(QString::number(master->readFloat(coefficient))));
    QVERIFY(near(master->readFloat(measured), reference, 0.05));
}

void TestRegisters::calibratesAllCurrentsInOneWrite()
{
    // Twelve floats make 24 words for registers 1008 to 1031, the constants of all the currents.
    std::vector<std::uint16_t> constants;
    for (int sensor = 0; sensor < 12; ++sensor) {
        const auto w = LineMaster::floatWords(10.0f);
        constants.insert(constants.end(), w.begin(), w.end());
    }
    // No access code is written first: unlike commands and registration, constants are not
    // guarded.
    QCOMPARE(master->write(1008, constants), 0);
    for (int sensor = 0; sensor < 12; ++sensor) {
        const float amps = master->readFloat(2 * sensor);
        // Whatever each sensor read before, it must now show the common reference, between 9.5 and
        // 10.5.
        QVERIFY2(near(amps, 10.0, 0.05),
                 qPrintable(QString("sensor %1: %2").arg(sensor + 1).arg(amps)));
    }
}

// The reply to the write still comes from the old address; after it the
// board answers only to the new one. Silence is the expected outcome of the
// read at the old address, so a short time-out is safe.
void TestRegisters::takesNewUnitIdAfterReply()
{
    // Seven registers from 900 to 906; only the unit ID matters here, the others just complete the
    // block. A result of 0 means that the reply arrived while the master still used the old
    // address.
    QCOMPARE(master->write(900, {7, 19200, 2, 1, 1, 1800, 1800}), 0);
    master->setTimeoutMs(300);
    // -1 is what readOne() gives when no value came back.
    QCOMPARE(master->readOne(907), -1);
    // The longer time-out returns before the new address is asked, because now a reply is
    // required, even on a slow machine.
    master->setTimeoutMs(Waits::EventMs);
    master->setSlave(7);
    QCOMPARE(master->readOne(900), 7);
}

// Powers follow the currents and the voltage each sensor's Vscr code names;
// in AC mode with a power factor below 1.
void TestRegisters::liveValuesArePlausible()
{
    // Mode 1 is the AC mode, on which the power factor in the calculation below depends.
    QCOMPARE(master->readOne(904), 1);
    // The index is the Vscr code minus 1, so code 3 picks the 24 V supply.
    const float volts[3] = {master->readFloat(96), master->readFloat(98), master->readFloat(100)};
    QVERIFY(near(volts[0], 230.0, 0.05) && near(volts[1], 230.0, 0.05) &&
            near(volts[2], 24.0, 0.05));
    QVERIFY(near(master->readFloat(114), 50.0, 0.01));
    const auto vscr = readBlock(966, 12);
    QCOMPARE(vscr.size(), std::size_t(12));
    for (int sensor = 0; sensor < 12; ++sensor) {
        const float amps = master->readFloat(2 * sensor);
        const float kw = master->readFloat(72 + 2 * sensor);
        // Checked before the code is used as an index, since 0 or 4 would reach outside the three
        // voltages.
        QVERIFY(vscr[sensor] >= 1 && vscr[sensor] <= 3);
        // 0.95 is the power factor, and dividing by 1000 turns watts into kilowatts: 10 A at 230 V
        // gives 10 * 230 * 0.95 / 1000 = 2.185 kW.
        const double expected = amps * volts[vscr[sensor] - 1] * 0.95 / 1000.0;
        // Current, voltage and power come from separate requests while the values drift, so they
        // agree only within a margin.
        QVERIFY2(near(kw, expected, 0.05),
                 qPrintable(QString("sensor %1: %2 kW").arg(sensor + 1).arg(kw)));
    }
    for (std::uint16_t input : readBlock(300, 4)) {
        QVERIFY(input == 0 || input == 1);
    }
}

// Runs the class with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestRegisters)
#include "tst_registers.moc"
