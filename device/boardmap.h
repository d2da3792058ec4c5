#pragma once

#include <QList>
#include <QString>

// The board's registers, written down once: every block the tool reads or
// writes (address, length, format, the tab that shows it, how it may be
// written) and every value in it (name, position, width, signedness, the
// numbers it may hold, unit). The poll list, the decoder, the board files'
// catalogue and the pages' accepted ranges are all made from this table.
class BoardMap
{
public:
    enum Format { Registers16 = 0, Float32 = 1, UInt32 = 2 }; // as ModbusRequest's formats
    // How a block reaches the board, if at all.
    enum Access {
        ReadOnly, // the board computes or measures it
        Writable, // a block write of its own
        Guarded,  // written inside an unlock / lock sequence
        Command   // a single register that makes the board do something
    };
    // How a value of a board file reaches the board again (a restore).
    enum FilePath {
        LineSetting,  // address, baud rate, parity, stop bits: set on the Connection tab
        CommBlock,    // reply delays, written with the board's own line settings
        CfgBlock,     // mode and periods
        Sensitivity,  // the sensitivities block
        VscrBlock,    // the Vscr codes block
        RollValues,   // counter roll values
        CounterModes, // counter modes
        Registration, // serial number, firmware version, configuration code
        Computed,     // computed by the board: offsets, coefficients, the running-mode flag
        NotInFile     // measured, or written only: no board file holds it
    };

    struct Value
    {
        QString name;
        int offset = 0;    // position among the block's values
        int registers = 1; // 1, or 2 for a 32-bit value
        bool isSigned = false;
        double lowest = 0;
        double highest = 65535;
        int decimals = 0; // of a number the user types; 0: whole numbers
        QString unit;
        FilePath path = NotInFile;

        // The register it starts at, in a block starting at `blockAddress`.
        int address(int blockAddress) const { return blockAddress + offset * registers; }
        // How a page says which numbers it takes: "a whole number from 1 to
        // 247", "a number from 0 to 1000, six decimals at most".
        QString rangeText() const;
    };

    // Every block of registers the tool reads or writes.
    enum Block {
        RunningMode,
        Currents,
        PowersAndVoltages,
        DigitalInputs,
        CommSettings,
        Configuration,
        RegistrationData,
        AccessRegister,
        ResetCommand,
        VscrCodes,
        Sensitivities,
        Counters,
        CounterConfiguration,
        RollValueBlock,
        CounterModeBlock,
        CurrentOffsetsCommand,
        CurrentReferences,
        VoltageReferences,
        Offsets,
        Coefficients,
        Voltages,
        Frequency,
        V1OffsetCommand,
        V2OffsetCommand,
        V3OffsetCommand,
        BlockCount
    };

    struct BlockInfo
    {
        Block id;
        int address;
        int registers;
        Format format;
        Access access;
        QList<Value> values;
    };

    // One transaction of the poll list: a read or a write of a block,
    // sent while `tab` is shown (EveryTab: whatever is shown).
    enum Kind { Read, WriteSingle, WriteBlock };
    static constexpr int EveryTab = 5;
    struct Transaction
    {
        Kind kind;
        Block block;
        int tab;
    };
    // The poll list, in its fixed order (ModbusMaster::PollIndex names the
    // positions).
    static const QList<Transaction> &schedule();
    // The position in the schedule of the first read of this block; -1 if
    // it is never read.
    static int readIndex(Block id);
    // The blocks a board file holds, in the order of its values.
    static const QList<Block> &fileBlocks();

    static const BlockInfo &block(Block id);
    // The value of this name in any block, or nullptr; the first block that
    // holds it when several do (the measured currents are read on two tabs).
    static const Value *value(const QString &name);
    static const Value *value(Block id, const QString &name);
    // The values of a block whose names start with `family` ("sensitivity").
    static QList<Value> family(Block id, const QString &family);
};
