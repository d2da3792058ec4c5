#pragma once

#include "protocol/protocol.h"

#include <QByteArray>

// The engine's side of a real link, with no engine: frames sealed into
// txQueue and replies drained from rxQueue under the queues' locks, as the
// engine does, so that the link thread alone is tested and measured.
class EngineStandIn : public Protocol
{
public:
    // The link thread calls this object's overrides until it has stopped:
    // it stops here, not in ~Protocol, after they are gone.
    ~EngineStandIn() override { closePortIfOpen(); }

    // Puts `frame` in txQueue and wakes the link, as the engine seals one.
    void seal(const QByteArray &frame);
    // Whatever the link has put into rxQueue so far.
    QByteArray takeReceived();
    // A queue's lock is still held: by a link stopped in the middle of a
    // batch, for instance.
    bool queueLocked() const;
};
