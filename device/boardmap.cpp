/*
 * Holds the board's register layout and its polling order as two constant tables, each built on
 * first use. The small makers at the top describe single values, numbered() and inOrder() assemble
 * them into blocks, and block() hands the blocks out by id. schedule() lists the reads and writes,
 * and a transaction's position there is its poll index. The lookups by name search the block table
 * and return pointers into it, which stay valid while the program runs.
 */
#include "device/boardmap.h"

#include <QCoreApplication>

namespace {

using M = BoardMap;
using Value = BoardMap::Value;

// The base of the other makers, which change what differs. The range is in doubles so that one
// type holds unsigned 32-bit limits as well as fractional ones. The offset is not known yet;
// inOrder() sets it.
Value whole(const QString &name, double lowest, double highest, M::FilePath path = M::NotInFile,
            const QString &unit = QString())
{
    Value v;
    v.name = name;
    v.lowest = lowest;
    v.highest = highest;
    v.path = path;
    v.unit = unit;
    return v;
}

Value signed16(const QString &name, M::FilePath path)
{
    Value v = whole(name, -32768, 32767, path);
    v.isSigned = true;
    return v;
}

// A float fills two registers. `decimals` also chooses the wording in rangeText(), where 0 means a
// whole number.
Value real(const QString &name, double lowest, double highest, int decimals, const QString &unit,
           M::FilePath path = M::NotInFile)
{
    Value v = whole(name, lowest, highest, path, unit);
    v.registers = 2;
    v.isSigned = true;
    v.decimals = decimals;
    return v;
}

Value long32(const QString &name, M::FilePath path)
{
    Value v = whole(name, 0, 4294967295.0, path);
    v.registers = 2;
    return v;
}

// "sensitivity 1" to "sensitivity 12", each like `first`.
QList<Value> numbered(const Value &first, int count)
{
    QList<Value> values;
    for (int i = 0; i < count; ++i) {
        Value v = first;
        // The name of `first` must contain %1, which takes the numbers from 1 to `count`; all
        // copies share its range, unit and path.
        v.name = first.name.arg(i + 1);
        values.append(v);
    }
    return values;
}

// Places the values one after another in their block.
QList<Value> inOrder(const QList<QList<Value>> &groups)
{
    QList<Value> values;
    for (const QList<Value> &group : groups)
        for (Value v : group) {
            // The size before the append is this value's index. Offsets count values, not
            // registers: the serial number, firmware version and configuration code get 0, 1 and 2
            // although each fills two registers.
            v.offset = values.size();
            values.append(v);
        }
    return values;
}

QList<Value> commandValue(const QString &name)
{
    return inOrder({{whole(name, 0, 65535)}});
}

// Just below the largest finite float (about 3.4028e38), so a range of plus or minus this bound
// leaves out the infinities.
const float maxFloat = 3.4e38f;

// The entries must stand in the order of the Block enum, because block() uses the id as an index.
// The register count must match the values: PowersAndVoltages has 12 powers and 3 voltages of two
// registers each, which makes 30. Blocks may overlap: Configuration starts at 904, inside
// CommSettings (900 to 906), so the mode is at offset 4 in one and 0 in the other. A value found
// in several blocks has a file path in at most one of them, so that a board file holds it once.
QList<M::BlockInfo> buildBlocks()
{
    // Used whole in Configuration, at register 904 + 3 = 907. The RunningMode block reads the same
    // register but takes only the name, which drops the Computed path there.
    const Value flag = whole(QStringLiteral("running-mode flag"), 0, 65535, M::Computed);
    const Value current = real(QStringLiteral("current %1"), -maxFloat, maxFloat, 0, "A");
    const Value reference =
        real(QStringLiteral("current reference %1"), -999.999999, 999.999999, 6, "A");
    const Value voltageReference =
        real(QStringLiteral("voltage reference %1"), 0, 1000, 6, QStringLiteral("V"));
    // Shared by two blocks that reach the same registers: in PowersAndVoltages the voltages follow
    // 12 powers, at 72 + 24 = 96, which is where the Voltages block starts.
    const Value voltage = real(QStringLiteral("voltage %1"), -maxFloat, maxFloat, 0, "V");
    // clang-format off
    return {
        {M::RunningMode, 907, 1, M::Registers16, M::ReadOnly, inOrder({{whole(flag.name, 0, 65535)}})},
        {M::Currents, 0, 24, M::Float32, M::ReadOnly, inOrder({numbered(current, 12)})},
        {M::PowersAndVoltages, 72, 30, M::Float32, M::ReadOnly,
         inOrder({numbered(real(QStringLiteral("power %1"), -maxFloat, maxFloat, 0, "kW"), 12),
                  numbered(voltage, 3)})},
        {M::DigitalInputs, 300, 8, M::Registers16, M::ReadOnly,
         inOrder({numbered(whole(QStringLiteral("digital input %1"), 0, 65535), 4),
                  numbered(whole(QStringLiteral("counter %1"), 0, 65535), 4)})},
        {M::CommSettings, 900, 7, M::Registers16, M::Writable,
         inOrder({{whole(QStringLiteral("unit ID"), 1, 247, M::LineSetting),
                   whole(QStringLiteral("baud rate"), 9600, 57600, M::LineSetting, "Bd"),
                   whole(QStringLiteral("parity"), 0, 2, M::LineSetting),
                   whole(QStringLiteral("stop bits"), 1, 2, M::LineSetting),
                   whole(QStringLiteral("mode"), 0, 1, M::CfgBlock),
                   whole(QStringLiteral("delay before"), 0, 65535, M::CommBlock),
                   whole(QStringLiteral("delay after"), 0, 65535, M::CommBlock)}})},
        // Mode and delays are in a board file once, from the block above.
        {M::Configuration, 904, 5, M::Registers16, M::Writable,
         inOrder({{whole(QStringLiteral("mode"), 0, 1), whole(QStringLiteral("delay before"), 0, 65535),
                   whole(QStringLiteral("delay after"), 0, 65535), flag,
                   whole(QStringLiteral("periods"), 0, 65535, M::CfgBlock)}})},
        {M::RegistrationData, 909, 6, M::UInt32, M::Guarded,
         inOrder({{long32(QStringLiteral("serial number"), M::Registration),
                   long32(QStringLiteral("firmware version"), M::Registration),
                   long32(QStringLiteral("configuration code"), M::Registration)}})},
        {M::AccessRegister, 924, 1, M::Registers16, M::Command, commandValue(QStringLiteral("access"))},
        {M::ResetCommand, 923, 1, M::Registers16, M::Command, commandValue(QStringLiteral("reset command"))},
        {M::VscrCodes, 966, 12, M::Registers16, M::Writable,
         inOrder({numbered(whole(QStringLiteral("Vscr code %1"), 0, 3, M::VscrBlock), 12)})},
        {M::Sensitivities, 939, 12, M::Registers16, M::Writable,
         inOrder({numbered(signed16(QStringLiteral("sensitivity %1"), M::Sensitivity), 12)})},
        {M::Counters, 304, 4, M::Registers16, M::Writable,
         inOrder({numbered(whole(QStringLiteral("counter %1"), 0, 65535), 4)})},
        {M::CounterConfiguration, 929, 8, M::Registers16, M::ReadOnly,
         inOrder({numbered(whole(QStringLiteral("roll value %1"), 0, 65535, M::RollValues), 4),
                  numbered(whole(QStringLiteral("counter mode %1"), 0, 3, M::CounterModes), 4)})},
        {M::RollValueBlock, 929, 4, M::Registers16, M::Writable,
         inOrder({numbered(whole(QStringLiteral("roll value %1"), 0, 65535), 4)})},
        {M::CounterModeBlock, 933, 4, M::Registers16, M::Writable,
         inOrder({numbered(whole(QStringLiteral("counter mode %1"), 0, 3), 4)})},
        {M::CurrentOffsetsCommand, 919, 1, M::Registers16, M::Command,
         commandValue(QStringLiteral("current offsets command"))},
        {M::CurrentReferences, 1008, 24, M::Float32, M::Writable, inOrder({numbered(reference, 12)})},
        {M::VoltageReferences, 1032, 6, M::Float32, M::Writable, inOrder({numbered(voltageReference, 3)})},
        {M::Offsets, 951, 15, M::Registers16, M::ReadOnly,
         inOrder({numbered(signed16(QStringLiteral("current offset %1"), M::Computed), 12),
                  numbered(signed16(QStringLiteral("voltage offset %1"), M::Computed), 3)})},
        {M::Coefficients, 978, 30, M::Float32, M::ReadOnly,
         inOrder({numbered(real(QStringLiteral("current coefficient %1"), -maxFloat, maxFloat, 0,
                                QString(), M::Computed), 12),
                  numbered(real(QStringLiteral("voltage coefficient %1"), -maxFloat, maxFloat, 0,
                                QString(), M::Computed), 3)})},
        {M::Voltages, 96, 6, M::Float32, M::ReadOnly, inOrder({numbered(voltage, 3)})},
        {M::Frequency, 114, 2, M::Float32, M::ReadOnly,
         inOrder({{real(QStringLiteral("frequency"), -maxFloat, maxFloat, 0, QStringLiteral("Hz"))}})},
        {M::V1OffsetCommand, 920, 1, M::Registers16, M::Command, commandValue(QStringLiteral("voltage 1 offset command"))},
        {M::V2OffsetCommand, 921, 1, M::Registers16, M::Command, commandValue(QStringLiteral("voltage 2 offset command"))},
        {M::V3OffsetCommand, 922, 1, M::Registers16, M::Command, commandValue(QStringLiteral("voltage 3 offset command"))},
    };
    // clang-format on
}

} // namespace

// The table is built once, at the first call, and not changed afterwards, so references and
// pointers into it may be kept.
const BoardMap::BlockInfo &BoardMap::block(Block id)
{
    static const QList<BlockInfo> blocks = buildBlocks();
    return blocks.at(id);
}

// The third column is the tab that sends the transaction, or EveryTab. Adding, removing or moving
// a line shifts the poll indexes after it, so code should ask readIndex() instead of keeping a
// number. A block may appear more than once: Currents is read for tab 0 and again for tab 2.
const QList<BoardMap::Transaction> &BoardMap::schedule()
{
    // clang-format off
    static const QList<Transaction> list{
        {Read, RunningMode, EveryTab},
        {Read, Currents, 0},
        {Read, PowersAndVoltages, 0},
        {Read, DigitalInputs, 0},
        {WriteBlock, CommSettings, 4},
        {Read, CommSettings, 4},
        {Read, RegistrationData, 3},
        {WriteSingle, AccessRegister, EveryTab}, // registration sequence
        {WriteBlock, RegistrationData, 3},
        {WriteSingle, ResetCommand, 1},
        {WriteBlock, Configuration, 1},
        {WriteBlock, VscrCodes, 1},
        {WriteBlock, Sensitivities, 1},
        {Read, Sensitivities, 1},
        {Read, VscrCodes, 1},
        {Read, Configuration, 1},
        {WriteSingle, AccessRegister, 1}, // reset sequence
        {Read, DigitalInputs, 1},
        {WriteBlock, Counters, 1},
        {Read, CounterConfiguration, 1},
        {WriteBlock, RollValueBlock, 1},
        {WriteBlock, CounterModeBlock, 1},
        {WriteSingle, CurrentOffsetsCommand, 2},
        {WriteBlock, CurrentReferences, 2},
        {WriteBlock, VoltageReferences, 2},
        {Read, Currents, 2},
        {Read, Offsets, 2},
        {Read, Coefficients, 2},
        {Read, Voltages, 2},
        {WriteSingle, AccessRegister, 2}, // calibration sequences
        {WriteSingle, V1OffsetCommand, 2},
        {WriteSingle, V2OffsetCommand, 2},
        {WriteSingle, V3OffsetCommand, 2},
        {Read, Frequency, 0},
    };
    // clang-format on
    return list;
}

// Finds the first read of the block and passes over its writes: CommSettings is written at index 4
// and read at 5, so the result is 5. For Currents it is 1, the read of tab 0. A block that is only
// written, such as Counters, gives -1, which callers must not use as an index.
int BoardMap::readIndex(Block id)
{
    const QList<Transaction> &list = schedule();
    for (int i = 0; i < list.size(); ++i)
        if (list.at(i).kind == Read && list.at(i).block == id)
            return i;
    return -1;
}

// The blocks with at least one value whose path is not NotInFile; each of them has a read in
// schedule(). A value given a path in another block needs that block added here. Configuration
// supplies just the running-mode flag and the periods, as its other values come from CommSettings.
const QList<BoardMap::Block> &BoardMap::fileBlocks()
{
    static const QList<Block> blocks{
        CommSettings,  Configuration, RegistrationData, CounterConfiguration,
        Sensitivities, Offsets,       VscrCodes,        Coefficients};
    return blocks;
}

const BoardMap::Value *BoardMap::value(Block id, const QString &name)
{
    for (const Value &v : block(id).values)
        if (v.name == name)
            return &v;
    return nullptr;
}

// The first block in table order wins where a name occurs in several. "mode" is found in
// CommSettings, with its path CfgBlock, but "running-mode flag" is found in RunningMode, where its
// path is NotInFile. To get the entry of a particular block, use the overload that takes the
// block.
const BoardMap::Value *BoardMap::value(const QString &name)
{
    for (int b = 0; b < BlockCount; ++b)
        if (const Value *v = value(Block(b), name))
            return v;
    return nullptr;
}

// Matches by prefix and copies the values in block order, each with its offset in the whole block:
// "voltage offset" in Offsets gives three values at offsets 12 to 14. A short prefix can catch
// more than one family, as "counter" would catch both "counter 1" and "counter mode 1".
QList<BoardMap::Value> BoardMap::family(Block id, const QString &family)
{
    QList<Value> values;
    for (const Value &v : block(id).values)
        if (v.name.startsWith(family))
            values.append(v);
    return values;
}

QString BoardMap::Value::rangeText() const
{
    const auto tr = [](const char *text) { return QCoreApplication::translate("BoardMap", text); };
    // Goes through qint64 because 4294967295 does not fit an int, and printing the double directly
    // would give 4.29497e+09.
    if (decimals == 0)
        return tr("a whole number from %1 to %2")
            .arg(QString::number(qint64(lowest)), QString::number(qint64(highest)));
    // The decimals in words, as the pages have always said them.
    static const char *const counts[] = {"no", "one", "two", "three", "four", "five", "six"};
    // The words cover 0 to 6 decimals; from 7 on the digit is shown, which also keeps the index
    // inside the array.
    const QString most = decimals < 7 ? tr(counts[decimals]) : QString::number(decimals);
    // Twelve significant digits keep 999.999999 as it is, where the default six would round it to
    // 1000. A current reference thus reads "a number from -999.999999 to 999.999999, six decimals
    // at most".
    return tr("a number from %1 to %2, %3 decimals at most")
        .arg(QString::number(lowest, 'g', 12), QString::number(highest, 'g', 12), most);
}
