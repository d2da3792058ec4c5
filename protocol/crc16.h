#pragma once

#include <cstdint>

// CRC-16/MODBUS (reflected polynomial 0xA001, initial 0xFFFF, no final XOR),
// returned with its bytes exchanged: the CRC's low byte is in the upper half,
// so pushWord() of the result puts the low byte on the wire first, as RTU
// requires. For 01 03 00 00 00 01 the CRC is 0x0A84 and this returns 0x840A.
std::uint16_t crc16(const std::uint8_t *data, std::uint16_t length);
