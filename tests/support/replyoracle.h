#pragma once

#include <QByteArray>
#include <QList>

#include <cstdint>

// What a correct master may accept, worked out here from the wire format
// alone, without the engine's code: the Modbus CRC bit by bit, the reply
// layouts, and the values a read reply carries.
class ReplyOracle
{
public:
    // CRC-16/MODBUS, bitwise: the value whose low byte goes first on the wire.
    static std::uint16_t referenceCrc(const QByteArray &bytes);
    static bool crcValid(const QByteArray &frame);

    // The complete, correct reply to a read of `count` registers of `slave`.
    static bool validReadReply(const QByteArray &reply, int slave, int count);
    // The correct reply to the request frame `sent` (function 6 or 16).
    static bool validWriteReply(const QByteArray &reply, const QByteArray &sent);

    static QList<int> registers(const QByteArray &reply);
    static QList<quint32> quads(const QByteArray &reply);
};
