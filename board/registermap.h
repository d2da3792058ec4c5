#pragma once

#include <cstdint>

// Where things live in the board's holding-register space, and which
// addresses may be read, written, or written only inside a guarded sequence.
// Everything outside these ranges does not exist on the board.
class RegisterMap
{
public:
    static constexpr int size = 1038; // registers 0..1037

    static constexpr int currents = 0;        // Float32 x 12
    static constexpr int powers = 72;         // Float32 x 12
    static constexpr int voltages = 96;       // Float32 x 3
    static constexpr int frequency = 114;     // Float32
    static constexpr int inputValues = 300;   // 16-bit x 4
    static constexpr int inputCounters = 304; // 16-bit x 4
    static constexpr int unitId = 900;
    static constexpr int baudRate = 901;
    static constexpr int parity = 902;
    static constexpr int stopBits = 903;
    static constexpr int mode = 904;
    static constexpr int delayBefore = 905;
    static constexpr int delayAfter = 906;
    static constexpr int runningMode = 907;
    static constexpr int periods = 908;
    static constexpr int registration = 909; // UInt32 x 3
    static constexpr int offsetCommandI = 919;
    static constexpr int offsetCommandV1 = 920; // 921, 922 follow
    static constexpr int resetCommand = 923;
    static constexpr int access = 924;
    static constexpr int rollValues = 929;           // 16-bit x 4
    static constexpr int counterModes = 933;         // 16-bit x 4
    static constexpr int sensitivities = 939;        // 16-bit x 12
    static constexpr int currentOffsets = 951;       // signed 16-bit x 12
    static constexpr int voltageOffsets = 963;       // signed 16-bit x 3
    static constexpr int vscrCodes = 966;            // 16-bit x 12
    static constexpr int currentCoefficients = 978;  // Float32 x 12
    static constexpr int voltageCoefficients = 1002; // Float32 x 3
    static constexpr int currentConstants = 1008;    // Float32 x 12, write-only
    static constexpr int voltageConstants = 1032;    // Float32 x 3, write-only
    static constexpr int constantsEnd = 1038;

    static constexpr int sensorCount = 12;
    static constexpr int voltageCount = 3;
    static constexpr int inputCount = 4;

    static bool readable(int first, int count);
    static bool writable(int first, int count);
    // Registration data and the command registers: honoured only right
    // after the access code.
    static bool guarded(int first, int count);
    // Command and access registers act one at a time.
    static bool singleRegisterOnly(int first, int count);
};
