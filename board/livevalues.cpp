#include "livevalues.h"

#include "registermap.h"

#include <cmath>

namespace {

constexpr double twoPi = 6.283185307179586;
constexpr float nominalCurrents[RegisterMap::sensorCount] = {1.5f, 2.5f, 3.2f, 4.0f,  5.5f,  6.3f,
                                                             7.1f, 8.0f, 9.4f, 10.2f, 12.5f, 15.0f};
constexpr float nominalVoltages[RegisterMap::voltageCount] = {230.0f, 230.0f, 24.0f};
constexpr double acPowerFactor = 0.95;

double drift(double seconds, double period, double phase)
{
    return std::sin(twoPi * seconds / period + phase);
}

// Input i toggles with a period of 2 + i seconds: high in the first half.
double inputPeriod(int input)
{
    return 2.0 + input;
}

// Number of times the square wave of the given period crossed the phase
// point `shift` between two instants.
long edgesBetween(double from, double to, double period, double shift)
{
    return static_cast<long>(std::floor((to - shift) / period) -
                             std::floor((from - shift) / period));
}

} // namespace

float LiveValues::rawCurrent(int sensor, double seconds)
{
    const double variation = 0.05 * drift(seconds, 30.0 + 5.0 * sensor, sensor);
    return static_cast<float>(nominalCurrents[sensor] * (1.0 + variation));
}

float LiveValues::rawVoltage(int input, double seconds)
{
    const double variation = 0.01 * drift(seconds, 45.0 + 7.0 * input, 2.0 * input);
    return static_cast<float>(nominalVoltages[input] * (1.0 + variation));
}

void LiveValues::update(RegisterFile &regs, double seconds)
{
    updateVoltages(regs, seconds);
    updateCurrentsAndPowers(regs, seconds);
    const double hz = 50.0 + 0.03 * drift(seconds, 25.0, 0.0);
    regs.setF32(RegisterMap::frequency, static_cast<float>(hz));
    updateCounters(regs, seconds);
    updateInputs(regs, seconds);
    lastUpdate = seconds;
}

void LiveValues::updateVoltages(RegisterFile &regs, double seconds) const
{
    for (int v = 0; v < RegisterMap::voltageCount; ++v) {
        const float k = regs.f32(RegisterMap::voltageCoefficients + 2 * v);
        regs.setF32(RegisterMap::voltages + 2 * v, rawVoltage(v, seconds) * k);
    }
}

// A sensor's power uses the voltage its Vscr code assigns to it; a sensor
// without a valid code has no voltage and shows no power.
void LiveValues::updateCurrentsAndPowers(RegisterFile &regs, double seconds) const
{
    const bool ac = regs.u16(RegisterMap::mode) == 1;
    for (int s = 0; s < RegisterMap::sensorCount; ++s) {
        const float k = regs.f32(RegisterMap::currentCoefficients + 2 * s);
        const float amps = rawCurrent(s, seconds) * k;
        regs.setF32(RegisterMap::currents + 2 * s, amps);
        const int vscr = regs.u16(RegisterMap::vscrCodes + s);
        const float volts =
            (vscr >= 1 && vscr <= 3) ? regs.f32(RegisterMap::voltages + 2 * (vscr - 1)) : 0.0f;
        const double kw = amps * volts * (ac ? acPowerFactor : 1.0) / 1000.0;
        regs.setF32(RegisterMap::powers + 2 * s, static_cast<float>(kw));
    }
}

void LiveValues::updateInputs(RegisterFile &regs, double seconds) const
{
    for (int i = 0; i < RegisterMap::inputCount; ++i) {
        const double period = inputPeriod(i);
        const bool high = std::fmod(seconds, period) < period / 2.0;
        regs.setU16(RegisterMap::inputValues + i, high ? 1 : 0);
    }
}

// Counter modes: 0 counts rising edges (ON), 1 falling edges (OFF), 2 both;
// any other mode does not count. A counter rolls over to 0 at its roll value.
void LiveValues::updateCounters(RegisterFile &regs, double seconds) const
{
    for (int i = 0; i < RegisterMap::inputCount; ++i) {
        const double period = inputPeriod(i);
        const long rising = edgesBetween(lastUpdate, seconds, period, 0.0);
        const long falling = edgesBetween(lastUpdate, seconds, period, period / 2.0);
        const int mode = regs.u16(RegisterMap::counterModes + i);
        const long edges = mode == 0   ? rising
                           : mode == 1 ? falling
                           : mode == 2 ? rising + falling
                                       : 0;
        const long roll = regs.u16(RegisterMap::rollValues + i);
        long counter = regs.u16(RegisterMap::inputCounters + i) + edges;
        counter = roll > 0 ? counter % roll : counter & 0xFFFF;
        regs.setU16(RegisterMap::inputCounters + i, static_cast<std::uint16_t>(counter));
    }
}
