/*
 * Issues Modbus RTU requests through a libmodbus context that the object owns from construction to
 * destruction. Reads and writes pass libmodbus's return code to result(), which turns it into 0 or
 * an errno value and flushes the line after a failure. The single-register read and the float
 * calls are built on the block read and write. A failed open throws nothing, so isOpen() has to be
 * checked before the first request.
 */
#include "linemaster.h"

#include "support/waits.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr int defaultTimeoutMs = Waits::EventMs;

} // namespace

// A pseudo-terminal has no framing: parity N is the only setting every
// kernel accepts on one.
LineMaster::LineMaster(const QString &port, int slave)
    : ctx(modbus_new_rtu(port.toLocal8Bit().constData(), 19200, 'N', 8, 1))
{
    if (ctx == nullptr) {
        return;
    }
    modbus_set_slave(ctx, slave);
    setTimeoutMs(defaultTimeoutMs);
    open = modbus_connect(ctx) == 0;
    if (open) {
        modbus_flush(ctx);
    }
}

LineMaster::~LineMaster()
{
    if (open) {
        modbus_close(ctx);
    }
    if (ctx != nullptr) {
        modbus_free(ctx);
    }
}

void LineMaster::setSlave(int slave)
{
    modbus_set_slave(ctx, slave);
}

void LineMaster::setTimeoutMs(int ms)
{
    // libmodbus takes whole seconds and the remaining microseconds separately: 1500 ms becomes 1 s
    // and 500000 us.
    modbus_set_response_timeout(ctx, static_cast<std::uint32_t>(ms / 1000),
                                static_cast<std::uint32_t>(ms % 1000) * 1000);
}

int LineMaster::read(int address, int count, std::vector<std::uint16_t> &values)
{
    // The vector must hold count elements before the call, because libmodbus writes straight into
    // its storage.
    values.assign(static_cast<std::size_t>(count), 0);
    return result(modbus_read_registers(ctx, address, count, values.data()));
}

int LineMaster::readInputRegisters(int address, int count)
{
    std::vector<std::uint16_t> values(static_cast<std::size_t>(count));
    return result(modbus_read_input_registers(ctx, address, count, values.data()));
}

int LineMaster::write(int address, std::uint16_t value)
{
    return result(modbus_write_register(ctx, address, value));
}

int LineMaster::write(int address, const std::vector<std::uint16_t> &values)
{
    return result(
        modbus_write_registers(ctx, address, static_cast<int>(values.size()), values.data()));
}

int LineMaster::readOne(int address)
{
    std::vector<std::uint16_t> values;
    return read(address, 1, values) == 0 ? values.front() : -1;
}

float LineMaster::readFloat(int address)
{
    std::vector<std::uint16_t> words;
    if (read(address, 2, words) != 0) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    // Words 0x3FC0 and 0x0000 make 0x3FC00000, which is 1.5 as an IEEE 754 float.
    const std::uint32_t bits = (static_cast<std::uint32_t>(words[0]) << 16) | words[1];
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

int LineMaster::writeFloat(int address, float value)
{
    return write(address, floatWords(value));
}

std::vector<std::uint16_t> LineMaster::floatWords(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return {static_cast<std::uint16_t>(bits >> 16), static_cast<std::uint16_t>(bits & 0xFFFF)};
}

// A failed exchange may leave bytes of a spoiled reply behind; they must not
// be taken for the start of the next reply.
int LineMaster::result(int rc)
{
    // libmodbus returns the number of registers on success, so any non-negative code becomes 0.
    if (rc >= 0) {
        return 0;
    }
    // Saved first, since the flush may itself change errno.
    const int error = errno;
    modbus_flush(ctx);
    return error;
}
