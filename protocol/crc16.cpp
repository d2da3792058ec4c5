#include "protocol/crc16.h"

#include <array>

namespace {

// The two 256-entry tables of the Modbus serial-line guide: for each index,
// the high and the low byte of the table-driven reflected CRC step. They are
// computed at compile time rather than typed out.
constexpr std::uint16_t reflectedStep(std::uint16_t index)
{
    std::uint16_t crc = index;
    for (int bit = 0; bit < 8; ++bit)
        crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : (crc >> 1);
    return crc;
}

constexpr std::array<std::uint8_t, 256> makeTable(bool highTable)
{
    std::array<std::uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
        const std::uint16_t step = reflectedStep(static_cast<std::uint16_t>(i));
        t[i] = highTable ? static_cast<std::uint8_t>(step & 0xFF)
                         : static_cast<std::uint8_t>(step >> 8);
    }
    return t;
}

constexpr std::array<std::uint8_t, 256> crcHi = makeTable(true);
constexpr std::array<std::uint8_t, 256> crcLo = makeTable(false);

static_assert(crcHi[1] == 0xC1 && crcLo[1] == 0xC0, "table entry 1 of the Modbus guide");
static_assert(crcHi[255] == 0x40 && crcLo[255] == 0x40, "table entry 255 of the Modbus guide");

} // namespace

std::uint16_t crc16(const std::uint8_t *data, std::uint16_t length)
{
    std::uint8_t hi = 0xFF;
    std::uint8_t lo = 0xFF;
    while (length--) {
        const std::uint8_t index = hi ^ *data++;
        hi = lo ^ crcHi[index];
        lo = crcLo[index];
    }
    return static_cast<std::uint16_t>(hi << 8 | lo);
}
