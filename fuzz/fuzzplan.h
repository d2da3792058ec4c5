#pragma once

#include <QByteArray>
#include <QVector>

#include <cstddef>
#include <cstdint>

// What one fuzzer input asks for. The first byte chooses the request and the
// options; the rest is a list of pieces, each a length byte followed by that
// many reply bytes, fed to the engine one piece per tick.
//
//   byte 0, bits 0-2: request kind (see Kind)
//           bit 3:    overwrite the last two reply bytes with the CRC of the
//                     bytes before them, so mutated frames pass the CRC check
//           bit 4:    overwrite the reply's header with the expected slave,
//                     function code and byte count
//           bit 5:    with bit 4, make the header an exception reply's
//           bits 6-7: response time-out of 1, 6, 11 or 16 ticks
class FuzzPlan
{
public:
    enum Kind {
        ReadOneRegister,
        ReadRegisters,
        ReadFloats,
        ReadUInt32,
        SingleWrite,
        BlockWriteRegisters,
        BlockWriteFloats,
        BlockWriteUInt32
    };

    FuzzPlan(const std::uint8_t *data, std::size_t size);

    // Makes the options that rewrite the reply take effect, given the frame
    // the engine expects: slave, function and, for a read, the byte count.
    void shapeReply(int slave, int function, int byteCount);
    // The reply bytes cut back into the input's pieces.
    QVector<QByteArray> pieces() const;

    Kind kind = ReadOneRegister;
    bool fixCrc = false;
    bool forceHeader = false;
    bool exceptionHeader = false;
    int timeoutTicks = 1;

private:
    QByteArray reply;
    QVector<int> pieceLengths;
};
