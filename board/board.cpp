/*
 * Judges requests against the register map and the access code, then carries out the side effects
 * of a write that was accepted. The order matters: check() changes nothing, the new values are
 * stored next, and afterWrite() then reads them back to run commands and derive coefficients. The
 * flag unlocked links one request to the next, because check() reads what the previous
 * afterWrite() left in it. New offsets come from a seeded generator, so the same seed and the same
 * commands repeat them.
 */
#include "board.h"

#include "boardcodes.h"

#include <cmath>
#include <modbus/modbus.h>

namespace {

using Map = RegisterMap;

// Modbus exception codes start at 1, so 0 is free to mean that the request passes.
constexpr int accepted = 0;
constexpr int illegalFunction = MODBUS_EXCEPTION_ILLEGAL_FUNCTION;
constexpr int illegalAddress = MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS;
constexpr int illegalValue = MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE;

constexpr std::int16_t initialCurrentOffsets[Map::sensorCount] = {3, -2, 5, 0,  -4, 1,
                                                                  2, -1, 6, -3, 0,  4};
constexpr std::int16_t initialVoltageOffsets[Map::voltageCount] = {12, -8, 2};
constexpr std::uint32_t initialFirmwareVersion = 230512003;
constexpr std::uint32_t initialConfigurationCode = 123456789;

// The code that each command register, 919 to 923, acts on.
std::uint16_t commandCode(int reg)
{
    switch (reg) {
    case Map::offsetCommandI:
        return BoardCodes::offsetCodeI;
    case Map::offsetCommandV1:
        return BoardCodes::offsetCodeV1;
    case Map::offsetCommandV1 + 1:
        return BoardCodes::offsetCodeV2;
    case Map::offsetCommandV1 + 2:
        return BoardCodes::offsetCodeV3;
    // Writes to the access register never get here, as checkAccessOrCommand() answers them first.
    default:
        return BoardCodes::resetCode;
    }
}

bool validCommunicationValue(int reg, int value)
{
    switch (reg) {
    // Unit 0 is the Modbus broadcast address, and takeNewUnitId() uses 0 for no change, so it must
    // stay out of the accepted range.
    case Map::unitId:
        return value >= 1 && value <= 247;
    case Map::baudRate:
        return value == 9600 || value == 19200 || value == 38400 || value == 57600;
    case Map::parity:
        return value >= 0 && value <= 2;
    case Map::stopBits:
        return value == 1 || value == 2;
    case Map::mode:
        return value == 0 || value == 1;
    default:
        return true;
    }
}

} // namespace

Board::Board(const Factory &factory, std::uint32_t seed) : factory(factory), dice(seed)
{
    loadFactoryDefaults();
    loadCalibrationAndRegistration();
    // Boards leave the bench configured, not in their default configuration.
    regs.setU16(Map::runningMode, 0);
    // Runs last, so that the live values are worked out on a fully loaded register file.
    refresh(0.0);
}

// Runs at construction and again on the reset command. After a reset runningMode stays at 1, since
// only the constructor sets it to 0 afterwards.
void Board::loadFactoryDefaults()
{
    regs.setU16(Map::unitId, static_cast<std::uint16_t>(factory.unitId));
    regs.setU16(Map::baudRate, static_cast<std::uint16_t>(factory.baudRate));
    regs.setU16(Map::parity, static_cast<std::uint16_t>(factory.parityCode));
    regs.setU16(Map::stopBits, static_cast<std::uint16_t>(factory.stopBits));
    regs.setU16(Map::mode, 1);
    regs.setU16(Map::delayBefore, 1800);
    regs.setU16(Map::delayAfter, 1800);
    regs.setU16(Map::runningMode, 1);
    regs.setU16(Map::periods, 50);
    for (int i = 0; i < Map::inputCount; ++i) {
        regs.setU16(Map::inputCounters + i, 0);
        regs.setU16(Map::rollValues + i, 10000);
        regs.setU16(Map::counterModes + i, 0);
    }
    for (int s = 0; s < Map::sensorCount; ++s) {
        regs.setU16(Map::sensitivities + s, 100);
        // Cycles through 1, 2, 3 over the sensors: s = 4 gets 4 % 3 + 1 = 2.
        regs.setU16(Map::vscrCodes + s, static_cast<std::uint16_t>(s % 3 + 1));
    }
}

// Calibration and identity survive a reset to factory defaults.
void Board::loadCalibrationAndRegistration()
{
    // A float takes two registers, hence the step 2 * s for coefficients against s for the 16-bit
    // offsets.
    for (int s = 0; s < Map::sensorCount; ++s) {
        regs.setS16(Map::currentOffsets + s, initialCurrentOffsets[s]);
        regs.setF32(Map::currentCoefficients + 2 * s, 1.0f);
    }
    for (int v = 0; v < Map::voltageCount; ++v) {
        regs.setS16(Map::voltageOffsets + v, initialVoltageOffsets[v]);
        regs.setF32(Map::voltageCoefficients + 2 * v, 1.0f);
    }
    regs.setU32(Map::registration, factory.serialNumber);
    regs.setU32(Map::registration + 2, initialFirmwareVersion);
    regs.setU32(Map::registration + 4, initialConfigurationCode);
}

// The first failed test decides the code: function, count, address, then values. A read of 126
// registers is answered with illegalValue even if the address is unreadable too. The count test
// must precede checkWriteValues(), which indexes values by count.
int Board::check(const BoardRequest &request) const
{
    if (!request.isSupported()) {
        return illegalFunction;
    }
    if (!request.hasValidCount()) {
        return illegalValue;
    }
    if (request.isRead()) {
        return Map::readable(request.address, request.count) ? accepted : illegalAddress;
    }
    if (!Map::writable(request.address, request.count)) {
        return illegalAddress;
    }
    return checkWriteValues(request);
}

int Board::checkWriteValues(const BoardRequest &request) const
{
    // These registers leave early, so that the access code can be taken while unlocked is still
    // false.
    if (Map::singleRegisterOnly(request.address, request.count)) {
        return checkAccessOrCommand(request);
    }
    if (Map::guarded(request.address, request.count) && !unlocked) {
        return illegalValue;
    }
    if (!constantsValid(request) || !communicationValid(request)) {
        return illegalValue;
    }
    return accepted;
}

// The access register takes the access code or 1 (end of sequence); a command
// register needs the access code just before and its own command code.
int Board::checkAccessOrCommand(const BoardRequest &request) const
{
    if (request.count != 1) {
        return illegalValue;
    }
    // front() needs a non-empty vector; hasValidCount() has already made sure of one value per
    // register.
    const std::uint16_t value = request.values.front();
    if (request.address == Map::access) {
        return value == BoardCodes::unlockCode || value == 1 ? accepted : illegalValue;
    }
    return unlocked && value == commandCode(request.address) ? accepted : illegalValue;
}

// Calibration constants are floats: whole pairs of registers, finite values.
bool Board::constantsValid(const BoardRequest &request) const
{
    if (!request.touchesRange(Map::currentConstants, Map::constantsEnd - 1)) {
        return true;
    }
    // A constant starts at an even distance from the first one. Address 1010 with count 4 gives
    // (1010 - 1008) % 2 = 0 and covers constants 1 and 2; a start at 1009 would split a float and
    // is refused.
    if ((request.address - Map::currentConstants) % 2 != 0 || request.count % 2 != 0) {
        return false;
    }
    for (int i = 0; i < request.count; i += 2) {
        if (!std::isfinite(RegisterFile::toFloat(request.values[i], request.values[i + 1]))) {
            return false;
        }
    }
    return true;
}

bool Board::communicationValid(const BoardRequest &request) const
{
    for (int reg = Map::unitId; reg <= Map::mode; ++reg) {
        // touches() goes first, because valueAt() gives 0 for a register outside the request, and
        // 0 would fail as a unit ID.
        if (request.touches(reg) && !validCommunicationValue(reg, request.valueAt(reg))) {
            return false;
        }
    }
    return true;
}

void Board::afterWrite(const BoardRequest &request, double seconds)
{
    // Recomputed on each accepted write, so the code opens the board for the next one only: the
    // guarded write or command that uses it clears the flag again here.
    unlocked =
        request.touches(Map::access) && request.valueAt(Map::access) == BoardCodes::unlockCode;
    if (request.touches(Map::unitId)) {
        newUnitId = request.valueAt(Map::unitId);
    }
    if (request.touchesRange(Map::offsetCommandI, Map::resetCommand)) {
        runCommand(request.address);
    }
    if (request.touchesRange(Map::currentConstants, Map::constantsEnd - 1)) {
        computeCoefficients(request, seconds);
    }
}

// Reading clears the pending ID, so a change is reported once.
int Board::takeNewUnitId()
{
    const int id = newUnitId;
    newUnitId = 0;
    return id;
}

// A voltage command redraws a single register: offsetCommandV1 + 2 leads to voltageOffsets + 2. A
// reset also leaves the factory unit ID for takeNewUnitId(), as the address in use may have been
// changed since the start.
void Board::runCommand(int reg)
{
    if (reg == Map::resetCommand) {
        loadFactoryDefaults();
        newUnitId = factory.unitId;
    } else if (reg == Map::offsetCommandI) {
        recalculateOffsets(Map::currentOffsets, Map::sensorCount);
    } else {
        recalculateOffsets(Map::voltageOffsets + (reg - Map::offsetCommandV1), 1);
    }
}

// The board measures its zero point again: the offsets come out as new small
// signed numbers, always different from the previous ones.
void Board::recalculateOffsets(int first, int count)
{
    std::uniform_int_distribution<int> offset(-60, 60);
    for (int reg = first; reg < first + count; ++reg) {
        std::int16_t value;
        // The range holds 121 values, so a draw seldom repeats the old offset and the loop ends
        // quickly.
        do {
            value = static_cast<std::int16_t>(offset(dice));
        } while (value == regs.s16(reg));
        regs.setS16(reg, value);
    }
}

// Coefficient = reference value / uncalibrated reading, so that the sensor
// shows the reference from now on. Constant k (at 1008 + 2k) gives the
// coefficient at 978 + 2k; the first twelve are currents, the last three voltages.
void Board::computeCoefficients(const BoardRequest &request, double seconds)
{
    // Whole pairs were ensured by constantsValid(), so each step lands on the start of a float. A
    // write at 1032 gives k = 12, the first voltage, whose coefficient goes to 978 + 24 = 1002.
    // With a reference of 5.0 and a raw reading of 4.0 it becomes 1.25.
    for (int reg = request.address; reg < request.address + request.count; reg += 2) {
        const int k = (reg - Map::currentConstants) / 2;
        const float reference = regs.f32(reg);
        const float raw = k < Map::sensorCount
                              ? LiveValues::rawCurrent(k, seconds)
                              : LiveValues::rawVoltage(k - Map::sensorCount, seconds);
        regs.setF32(Map::currentCoefficients + 2 * k, reference / raw);
    }
    // Uses the same seconds as the raw readings above, so the live values are updated for the
    // moment the coefficients were computed for.
    refresh(seconds);
}
