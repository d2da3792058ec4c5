/*
 * Judges reply frames and unpacks their data using a CRC computed here. The two validators check
 * layout and CRC together, while registers() and quads() check neither, so callers should validate
 * a reply before trusting its values.
 */
#include "support/replyoracle.h"

namespace {

quint8 at(const QByteArray &b, int i)
{
    return static_cast<quint8>(b.at(i));
}

} // namespace

std::uint16_t ReplyOracle::referenceCrc(const QByteArray &bytes)
{
    std::uint16_t crc = 0xFFFF;
    for (char c : bytes) {
        crc ^= static_cast<quint8>(c);
        // Bits leave at the low end, hence the reflected polynomial 0xA001. An empty array yields
        // the starting value 0xFFFF.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    return crc;
}

bool ReplyOracle::crcValid(const QByteArray &frame)
{
    if (frame.size() < 3)
        return false;
    const int n = frame.size() - 2;
    const std::uint16_t crc = referenceCrc(frame.left(n));
    return at(frame, n) == (crc & 0xFF) && at(frame, n + 1) == (crc >> 8);
}

bool ReplyOracle::validReadReply(const QByteArray &reply, int slave, int count)
{
    // The size test comes first so that the indexing after it stays in range. For 2 registers the
    // reply must be 9 bytes with a byte count of 4.
    return reply.size() == 2 * count + 5 && at(reply, 0) == slave && at(reply, 1) == 3 &&
           at(reply, 2) == 2 * count && crcValid(reply);
}

bool ReplyOracle::validWriteReply(const QByteArray &reply, const QByteArray &sent)
{
    if (reply.size() != 8 || sent.size() < 8)
        return false;
    // Function 6 echoes the whole request; function 16 its first six bytes.
    return reply.left(6) == sent.left(6) && crcValid(reply);
}

QList<int> ReplyOracle::registers(const QByteArray &reply)
{
    QList<int> values;
    // Skips the three header bytes and stops before the CRC: a 9-byte reply gives the words at 3
    // and 5. A reply too short for data gives an empty list.
    for (int i = 3; i + 1 < reply.size() - 2; i += 2)
        values.append(at(reply, i) << 8 | at(reply, i + 1));
    return values;
}

QList<quint32> ReplyOracle::quads(const QByteArray &reply)
{
    QList<quint32> values;
    // Needs four whole data bytes per value, so a leftover single register is dropped.
    for (int i = 3; i + 3 < reply.size() - 2; i += 4)
        values.append(quint32(at(reply, i)) << 24 | quint32(at(reply, i + 1)) << 16 |
                      quint32(at(reply, i + 2)) << 8 | quint32(at(reply, i + 3)));
    return values;
}
