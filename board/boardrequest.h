#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The fields of one received request that the board acts on. libmodbus has
// already checked the frame and its CRC; this only reads the PDU.
class BoardRequest
{
public:
    static constexpr int readHolding = 3;
    static constexpr int writeSingle = 6;
    static constexpr int writeMultiple = 16;

    static BoardRequest fromFrame(const std::uint8_t *frame, int length);

    int slave = 0;
    int function = 0;
    int address = 0;
    int count = 0;
    int byteCount = 0;                 // function 16 only
    std::vector<std::uint16_t> values; // written values, one per register

    bool isRead() const { return function == readHolding; }
    bool isWrite() const { return function == writeSingle || function == writeMultiple; }
    bool isSupported() const { return isRead() || isWrite(); }
    bool isBroadcast() const { return slave == 0; }
    bool hasValidCount() const;
    bool touches(int reg) const { return reg >= address && reg < address + count; }
    bool touchesRange(int first, int last) const;
    // The value written to reg; the caller checks touches(reg) first.
    std::uint16_t valueAt(int reg) const;
    std::string describe() const;
};
