/*
 * Swaps bytes with the link thread through the two queues, each under its own lock. seal()
 * replaces whatever still waits in txQueue, so a single frame is ever pending there.
 */
#include "support/enginestandin.h"

void EngineStandIn::seal(const QByteArray &frame)
{
    {
        ByteQueueLocker locker(txQueue);
        txQueue.clear();
        // Meant for the port as it is open now.
        sendRecord.sealed(portOpenings());
        for (char byte : frame)
            txQueue.push(static_cast<std::uint8_t>(byte));
    }
    // Called after the block has released the lock, so the woken link can take the queue.
    frameSealed();
}

QByteArray EngineStandIn::takeReceived()
{
    QByteArray bytes;
    ByteQueueLocker locker(rxQueue);
    while (!rxQueue.isEmpty())
        bytes.append(static_cast<char>(rxQueue.pop()));
    return bytes;
}

bool EngineStandIn::queueLocked() const
{
    return rxQueue.busy.load() || txQueue.busy.load();
}
