#pragma once

#include <QByteArray>
#include <QMap>

// A tiny in-test board: holding registers in a map, answering function 3, 6
// and 16 frames the way a board would. Addresses not in the map read as 0.
class RegisterImage
{
public:
    // The reply a board would send to a request frame (CRC included), and
    // the writes applied; an empty array for a frame it cannot parse.
    QByteArray answer(const QByteArray &request);

    void setFloat(int address, float value);
    void setUInt32(int address, quint32 value);
    float floatAt(int address) const;

    QMap<int, quint16> registers;
};

// Appends the Modbus CRC, low byte first.
QByteArray withCrc(const QByteArray &body);
