/*
 * Answers Modbus request frames from a register map and lets a test set or inspect the same map as
 * 32-bit values. answer() picks the reply's shape by function code, applies writes before
 * replying, and closes each reply through withCrc(). Registers and 32-bit values are both stored
 * high part first.
 */
#include "support/registerimage.h"

#include "protocol/crc16.h"

#include <cstring>

namespace {

int word(const QByteArray &f, int at)
{
    return quint8(f.at(at)) << 8 | quint8(f.at(at + 1));
}

void appendWord(QByteArray &f, int w)
{
    f.append(char((w >> 8) & 0xFF));
    f.append(char(w & 0xFF));
}

} // namespace

// appendWord() sends the high byte first, so the wire's low-byte-first order depends on crc16()
// returning its two bytes already swapped.
QByteArray withCrc(const QByteArray &body)
{
    const quint16 crc = crc16(reinterpret_cast<const std::uint8_t *>(body.constData()),
                              static_cast<std::uint16_t>(body.size()));
    QByteArray f = body;
    appendWord(f, crc);
    return f;
}

QByteArray RegisterImage::answer(const QByteArray &request)
{
    if (request.size() < 8)
        return {};
    const int function = quint8(request.at(1));
    const int address = word(request, 2);
    // A read of 2 registers replies with slave, function, byte count 4, four data bytes and the
    // CRC: 9 bytes in all.
    QByteArray reply = request.left(2);
    if (function == 3) {
        const int count = word(request, 4);
        reply.append(char(2 * count));
        for (int i = 0; i < count; ++i)
            appendWord(reply, registers.value(address + i, 0));
    } else if (function == 6) {
        registers[address] = quint16(word(request, 4));
        reply = request.left(6);
    } else if (function == 16) {
        const int count = word(request, 4);
        // Data starts at offset 7, after the byte count at offset 6, which is not consulted; the
        // frame must hold `count` words from there.
        for (int i = 0; i < count; ++i)
            registers[address + i] = quint16(word(request, 7 + 2 * i));
        reply = request.left(6);
    } else {
        return {};
    }
    return withCrc(reply);
}

void RegisterImage::setFloat(int address, float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    setUInt32(address, bits);
}

// 0x12345678 at address 10 puts 0x1234 in register 10 and 0x5678 in register 11.
void RegisterImage::setUInt32(int address, quint32 value)
{
    registers[address] = quint16(value >> 16);
    registers[address + 1] = quint16(value & 0xFFFF);
}

float RegisterImage::floatAt(int address) const
{
    const quint32 bits = quint32(registers.value(address)) << 16 | registers.value(address + 1);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
