/*
 * Sorts each Modbus frame into one kind, counts it and puts the totals into one line of text.
 */
#include "ui/buscounters.h"

#include "protocol/crc16.h"

#include <QCoreApplication>

namespace {

bool crcMatches(const QByteArray &bytes)
{
    // An address, a function code and two CRC bytes are the least; classify() relies on this to
    // read byte 1.
    if (bytes.size() < 4)
        return false;
    const auto *data = reinterpret_cast<const std::uint8_t *>(bytes.constData());
    const std::uint16_t crc = crc16(data, std::uint16_t(bytes.size() - 2));
    // The CRC's high byte is expected first: 0x1234 ends the frame as 0x12, 0x34.
    return quint8(bytes.at(bytes.size() - 2)) == (crc >> 8) &&
           quint8(bytes.at(bytes.size() - 1)) == (crc & 0xFF);
}

} // namespace

BusCounters::Kind BusCounters::classify(const FrameRecord &frame)
{
    if (frame.sent)
        return frame.outcome == FrameRecord::Sent ? Request : Uncounted;
    switch (frame.outcome) {
    case FrameRecord::Ok:
        return Reply;
    case FrameRecord::TimedOut:
        return Timeout;
    case FrameRecord::Failed:
        if (!crcMatches(frame.bytes))
            return CrcError;
        // An exception reply has the top bit of its function code set: 0x83 counts as one, 0x03 as
        // stray.
        return (quint8(frame.bytes.at(1)) & 0x80) != 0 ? Exception : Stray;
    default:
        return Uncounted;
    }
}

void BusCounters::count(const FrameRecord &frame)
{
    // Uncounted needs a slot too, though text() leaves it out.
    ++counts[classify(frame)];
}

QString BusCounters::text() const
{
    return QCoreApplication::translate("BusCounters", "Requests %1, replies %2, time-outs %3, "
                                                      "CRC errors %4, exceptions %5, "
                                                      "late or stray %6")
        .arg(counts[Request])
        .arg(counts[Reply])
        .arg(counts[Timeout])
        .arg(counts[CrcError])
        .arg(counts[Exception])
        .arg(counts[Stray]);
}
