/*
 * Owns a libmodbus mapping that has holding registers only, and builds 32-bit access on the 16-bit
 * accessors, which check no bounds: both reg and reg + 1 must lie inside the map.
 */
#include "registerfile.h"

#include "registermap.h"

#include <cstring>
#include <stdexcept>

RegisterFile::RegisterFile() : map(modbus_mapping_new(0, 0, RegisterMap::size, 0))
{
    if (map == nullptr) {
        throw std::runtime_error("cannot allocate the register map");
    }
}

RegisterFile::~RegisterFile()
{
    modbus_mapping_free(map);
}

std::uint32_t RegisterFile::u32(int reg) const
{
    // Words 0x0001 and 0x86A0 give 0x000186A0, which is 100000.
    return (static_cast<std::uint32_t>(u16(reg)) << 16) | u16(reg + 1);
}

void RegisterFile::setU32(int reg, std::uint32_t value)
{
    setU16(reg, static_cast<std::uint16_t>(value >> 16));
    setU16(reg + 1, static_cast<std::uint16_t>(value & 0xFFFF));
}

float RegisterFile::toFloat(std::uint16_t high, std::uint16_t low)
{
    const std::uint32_t bits = (static_cast<std::uint32_t>(high) << 16) | low;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void RegisterFile::setF32(int reg, float value)
{
    std::uint32_t bits;
    // Copies the bit pattern, not the number: 1.0f becomes words 0x3F80 and 0x0000.
    std::memcpy(&bits, &value, sizeof bits);
    setU32(reg, bits);
}
