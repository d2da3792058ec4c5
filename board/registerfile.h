#pragma once

#include <cstdint>

#include <modbus/modbus.h>

// The board's holding registers, kept in a libmodbus mapping so that
// modbus_reply() reads and stores them directly. 32-bit values take two
// registers, high word first.
class RegisterFile
{
public:
    RegisterFile();
    ~RegisterFile();
    RegisterFile(const RegisterFile &) = delete;
    RegisterFile &operator=(const RegisterFile &) = delete;

    modbus_mapping_t *mapping() { return map; }

    std::uint16_t u16(int reg) const { return map->tab_registers[reg]; }
    std::int16_t s16(int reg) const { return static_cast<std::int16_t>(u16(reg)); }
    void setU16(int reg, std::uint16_t value) { map->tab_registers[reg] = value; }
    void setS16(int reg, std::int16_t value) { setU16(reg, static_cast<std::uint16_t>(value)); }
    std::uint32_t u32(int reg) const;
    void setU32(int reg, std::uint32_t value);
    float f32(int reg) const { return toFloat(u16(reg), u16(reg + 1)); }
    void setF32(int reg, float value);

    static float toFloat(std::uint16_t high, std::uint16_t low);

private:
    modbus_mapping_t *map;
};
