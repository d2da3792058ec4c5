#pragma once

#include "boardrequest.h"
#include "livevalues.h"
#include "registerfile.h"
#include "registermap.h"

#include <cstdint>
#include <random>

// What the board does with requests: which it refuses, what a write changes,
// the guarded sequence on the access register, the commands, and the
// calibration arithmetic. The wire and the fault dice are elsewhere.
class Board
{
public:
    // The line the board was started on; a reset to factory defaults returns to it.
    struct Factory
    {
        int unitId = 1;
        int baudRate = 19200;
        int parityCode = 2; // 0 none, 1 odd, 2 even
        int stopBits = 1;
        std::uint32_t serialNumber = 231004017;
    };

    Board(const Factory &factory, std::uint32_t seed);

    RegisterFile &registers() { return regs; }
    void refresh(double seconds) { live.update(regs, seconds); }

    // The Modbus exception code the board answers with, or 0 to accept.
    // Changes nothing.
    int check(const BoardRequest &request) const;
    // The request was accepted and libmodbus has stored its values.
    void afterWrite(const BoardRequest &request, double seconds);
    // The request was refused: a pending access code is spent.
    void afterRefusal() { unlocked = false; }
    // The unit ID to answer to from now on, or 0 if it stays; a board
    // restarted after a change of its communication block answers to the new one.
    int takeNewUnitId();
    // Register 905: how long the board waits before answering.
    int delayBeforeUs() const { return regs.u16(RegisterMap::delayBefore); }

private:
    void loadFactoryDefaults();
    void loadCalibrationAndRegistration();
    int checkWriteValues(const BoardRequest &request) const;
    int checkAccessOrCommand(const BoardRequest &request) const;
    bool constantsValid(const BoardRequest &request) const;
    bool communicationValid(const BoardRequest &request) const;
    void runCommand(int reg);
    void recalculateOffsets(int first, int count);
    void computeCoefficients(const BoardRequest &request, double seconds);

    Factory factory;
    RegisterFile regs;
    LiveValues live;
    std::mt19937 dice;
    bool unlocked = false;
    int newUnitId = 0;
};
