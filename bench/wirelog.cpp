/*
 * Sorts tapped chunks by direction: bytes to the board extend or open a request, bytes from it
 * join the open exchange's reply. Chunks must be added in the order they were logged, but a frame
 * may span several calls because the open exchange is kept between them.
 */
#include "wirelog.h"

void WireLog::add(const QVector<WireTap::Chunk> &chunks)
{
    for (const WireTap::Chunk &chunk : chunks) {
        if (chunk.toBoard) {
            addRequestBytes(chunk);
        } else {
            if (haveOpen) {
                open.reply += chunk.bytes;
                open.replyLastNs = chunk.ns;
            }
            boardBytes += chunk.bytes.size();
        }
    }
}

// A request whose frame is still short continues; anything else starts a
// new exchange and closes the one before.
void WireLog::addRequestBytes(const WireTap::Chunk &chunk)
{
    const int wanted = requestLength(open.request);
    // A wanted length of 0 also counts as unfinished, so a request with an unknown function code
    // grows until a reply byte arrives.
    if (haveOpen && open.reply.isEmpty() && (wanted == 0 || open.request.size() < wanted)) {
        open.request += chunk.bytes;
        return;
    }
    if (haveOpen)
        closed.append(open);
    open = Exchange{chunk.ns, chunk.bytes, {}, 0, boardBytes};
    haveOpen = true;
}

QVector<WireLog::Exchange> WireLog::takeClosed()
{
    QVector<Exchange> out;
    out.swap(closed);
    return out;
}

int WireLog::requestLength(const QByteArray &request)
{
    if (request.size() < 2)
        return 0;
    switch (static_cast<quint8>(request.at(1))) {
    case 3:
    case 6:
        return 8;
    case 16:
        // Byte 6 holds the data byte count: two registers are 4 bytes, so the frame is 13.
        return request.size() < 7 ? 0 : 9 + static_cast<quint8>(request.at(6));
    default:
        return 0;
    }
}

int WireLog::expectedReplyLength(const QByteArray &request, const QByteArray &reply)
{
    if (reply.size() >= 2 && static_cast<quint8>(reply.at(1)) > 0x80)
        return 5;
    if (request.size() < 6)
        return 0;
    if (static_cast<quint8>(request.at(1)) != 3)
        return 8;
    const int count = static_cast<quint8>(request.at(4)) << 8 | static_cast<quint8>(request.at(5));
    return 2 * count + 5;
}
