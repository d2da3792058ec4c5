/*
 * Splits a fuzz input into options and reply pieces, and rewrites the reply's header and CRC once
 * the request is known. shapeReply() must run before pieces(), which cuts the reply as it then
 * stands; it keeps the length, so the recorded piece lengths still fit.
 */
#include "fuzzplan.h"

#include "protocol/crc16.h"

FuzzPlan::FuzzPlan(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return;
    const std::uint8_t options = data[0];
    kind = static_cast<Kind>(options & 7);
    fixCrc = options & 8;
    forceHeader = options & 16;
    exceptionHeader = options & 32;
    timeoutTicks = 1 + 5 * (options >> 6);
    std::size_t at = 1;
    while (at < size) {
        // A length beyond the end is cut: 200 with 3 bytes left gives 3. Zero gives an empty
        // piece.
        const std::size_t length = std::min<std::size_t>(data[at], size - at - 1);
        reply.append(reinterpret_cast<const char *>(data + at + 1), static_cast<int>(length));
        pieceLengths.append(static_cast<int>(length));
        at += 1 + length;
    }
}

void FuzzPlan::shapeReply(int slave, int function, int byteCount)
{
    if (forceHeader && reply.size() >= 2) {
        reply[0] = static_cast<char>(slave);
        reply[1] = static_cast<char>(exceptionHeader ? function + 0x80 : function);
        if (function == 3 && !exceptionHeader && reply.size() >= 3)
            reply[2] = static_cast<char>(byteCount);
    }
    // Comes after the header is forced, so that the CRC covers the new bytes.
    if (fixCrc && reply.size() >= 3) {
        const int covered = reply.size() - 2;
        const std::uint16_t crc = crc16(reinterpret_cast<const std::uint8_t *>(reply.constData()),
                                        static_cast<std::uint16_t>(covered));
        reply[covered] = static_cast<char>(crc >> 8); // crc16() has the low byte on top
        reply[covered + 1] = static_cast<char>(crc & 0xFF);
    }
}

QVector<QByteArray> FuzzPlan::pieces() const
{
    QVector<QByteArray> out;
    int at = 0;
    for (int length : pieceLengths) {
        out.append(reply.mid(at, length));
        at += length;
    }
    return out;
}
