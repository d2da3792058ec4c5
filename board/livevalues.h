#pragma once

#include "registerfile.h"

// The measurements a board on a test rig would show: currents and voltages
// that drift slowly around their nominal values, powers that follow them,
// a mains frequency near 50 Hz and four digital inputs that toggle and are
// counted. Values are functions of the time since start, so the board can
// bring them up to date whenever a request arrives.
class LiveValues
{
public:
    // Uncalibrated readings; the board shows them times the coefficient.
    static float rawCurrent(int sensor, double seconds);
    static float rawVoltage(int input, double seconds);

    void update(RegisterFile &regs, double seconds);

private:
    void updateVoltages(RegisterFile &regs, double seconds) const;
    void updateCurrentsAndPowers(RegisterFile &regs, double seconds) const;
    void updateInputs(RegisterFile &regs, double seconds) const;
    void updateCounters(RegisterFile &regs, double seconds) const;

    double lastUpdate = 0.0;
};
