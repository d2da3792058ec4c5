/*
 * Picks the fields out of a raw Modbus frame and tells which registers they cover. fromFrame()
 * reports no errors: a frame that is too short leaves later fields at zero or values empty, and
 * hasValidCount() then returns false.
 */
#include "boardrequest.h"

namespace {

// Modbus sends the high byte first: 0x03 0x8C gives 0x038C, or 908.
int word(const std::uint8_t *p)
{
    return (p[0] << 8) | p[1];
}

} // namespace

BoardRequest BoardRequest::fromFrame(const std::uint8_t *frame, int length)
{
    BoardRequest r;
    if (length < 2) {
        return r;
    }
    r.slave = frame[0];
    r.function = frame[1];
    if (length < 6 || !r.isSupported()) {
        return r;
    }
    r.address = word(frame + 2);
    if (r.function == writeSingle) {
        r.count = 1;
        r.values.push_back(static_cast<std::uint16_t>(word(frame + 4)));
        return r;
    }
    r.count = word(frame + 4);
    if (r.function == writeMultiple && length >= 7) {
        r.byteCount = frame[6];
        // The last two bytes are the CRC, so a value must end before length - 2. With count 2 the
        // frame has 13 bytes, and i = 1 reads bytes 9 and 10, below 11. A count beyond the data
        // leaves values short.
        for (int i = 0; i < r.count && 7 + 2 * i + 1 < length - 2; ++i) {
            r.values.push_back(static_cast<std::uint16_t>(word(frame + 7 + std::ptrdiff_t{2} * i)));
        }
    }
    return r;
}

bool BoardRequest::hasValidCount() const
{
    if (function == readHolding) {
        return count >= 1 && count <= 125;
    }
    if (function == writeMultiple) {
        return count >= 1 && count <= 123 && byteCount == 2 * count &&
               static_cast<int>(values.size()) == count;
    }
    return function == writeSingle && values.size() == 1;
}

bool BoardRequest::touchesRange(int first, int last) const
{
    return address <= last && address + count - 1 >= first;
}

std::uint16_t BoardRequest::valueAt(int reg) const
{
    const std::size_t i = static_cast<std::size_t>(reg - address);
    // A reg below address wraps to a huge index and so gives 0 as well.
    return i < values.size() ? values[i] : 0;
}

std::string BoardRequest::describe() const
{
    std::string text = "slave " + std::to_string(slave) + " fc " + std::to_string(function);
    if (isSupported()) {
        text += " addr " + std::to_string(address) + " count " + std::to_string(count);
    }
    if (function == writeSingle && !values.empty()) {
        text += " value " + std::to_string(values.front());
    }
    if (function == writeMultiple && !values.empty()) {
        text += " values";
        for (const std::uint16_t v : values) {
            text += " " + std::to_string(v);
        }
    }
    return text;
}
