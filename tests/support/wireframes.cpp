/*
 * Builds request frames byte by byte, high byte first within each word, and finishes them with the
 * oracle's CRC, low byte first. The hex functions turn frames into text for comparison.
 */
#include "support/wireframes.h"

#include "support/replyoracle.h"

namespace WireFrames {

QByteArray withReferenceCrc(const QByteArray &body)
{
    const std::uint16_t crc = ReplyOracle::referenceCrc(body);
    QByteArray frame = body;
    frame.append(char(crc & 0xFF));
    frame.append(char(crc >> 8));
    return frame;
}

// Address 16 and value 300 give 01 06 00 10 01 2C before the CRC. Masking keeps the low 16 bits,
// so -1 goes out as FF FF.
QByteArray singleWrite(int address, int value)
{
    QByteArray body;
    body.append(char(1));
    body.append(char(6));
    body.append(char((address >> 8) & 0xFF));
    body.append(char(address & 0xFF));
    body.append(char((value >> 8) & 0xFF));
    body.append(char(value & 0xFF));
    return withReferenceCrc(body);
}

QByteArray blockWrite(int address, const QList<int> &registers)
{
    QByteArray body;
    body.append(char(1));
    body.append(char(16));
    body.append(char((address >> 8) & 0xFF));
    body.append(char(address & 0xFF));
    body.append(char((registers.size() >> 8) & 0xFF));
    body.append(char(registers.size() & 0xFF));
    // The byte count is a single byte, so it can describe at most 127 registers. Two registers
    // give a count of 4 and a frame of 13 bytes with the CRC.
    body.append(char(2 * registers.size()));
    for (int value : registers) {
        body.append(char((value >> 8) & 0xFF));
        body.append(char(value & 0xFF));
    }
    return withReferenceCrc(body);
}

QString hex(const QByteArray &frame)
{
    return QString::fromLatin1(frame.toHex().toUpper());
}

QStringList hex(const QList<QByteArray> &frames)
{
    QStringList list;
    for (const QByteArray &frame : frames)
        list.append(hex(frame));
    return list;
}

} // namespace WireFrames
