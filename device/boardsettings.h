#pragma once

#include <QList>
#include <QMetaType>
#include <QVector>

// The board's writable blocks and commands as values: what a client hands
// the Board to save or run, and what the Board reports it read. Registers
// are numbers here, never the pages' texts; where a value sits on the wire
// is the register map's business.

// Sensor sensitivities 1-12, signed 16-bit registers.
struct Sensitivities
{
    QList<int> values;
};

// Which voltage each sensor 1-12 is measured against: 0 none, 1-3 V1-V3.
struct VscrCodes
{
    QList<int> values;
};

// The configuration block. Delays and the running-mode flag are the board's
// own: a save sends back what was last read from it.
struct Configuration
{
    int mode = 0; // 0 DC, 1 AC
    int delayBefore = 0;
    int delayAfter = 0;
    int runningModeFlag = 0;
    int periods = 50;
};

// The communication block: the board's line settings and reply delays.
struct CommSettings
{
    int unitId = 1;
    unsigned baudRate = 19200;
    int parity = 2; // 0 none, 1 odd, 2 even
    int stopBits = 1;
    int mode = 0;
    int delayBefore = 1800;
    int delayAfter = 1800;
};

// Counter values 1-4, roll values 1-4, counter modes 1-4 (0 ON, 1 OFF,
// 2 ON+OFF, 3 none).
struct Counters
{
    QList<int> values;
};
struct RollValues
{
    QList<int> values;
};
struct CounterModes
{
    QList<int> values;
};

// The registration block, written inside its unlock / lock sequence.
struct Registration
{
    quint32 serialNumber = 0;
    quint32 firmwareVersion = 0;
    quint32 configurationCode = 0;
};

// What a command makes the board do; each goes out inside its guarded
// sequence with the code the board expects.
enum class BoardCommand {
    ResetToDefaults,
    CurrentOffsets,
    Voltage1Offset,
    Voltage2Offset,
    Voltage3Offset
};

// Reference values the board computes coefficients from: currents of
// sensors `first`..`first + values.size() - 1`, or voltages 1-3 likewise.
struct Reference
{
    enum Quantity { Current, Voltage };
    Quantity quantity = Current;
    int first = 1;
    QList<float> values;
};

Q_DECLARE_METATYPE(Sensitivities)
Q_DECLARE_METATYPE(VscrCodes)
Q_DECLARE_METATYPE(Configuration)
Q_DECLARE_METATYPE(CommSettings)
Q_DECLARE_METATYPE(Registration)
