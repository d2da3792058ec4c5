#pragma once

#include "protocol/pollingmaster.h"

#include <QStringList>

// The polling engine with no board behind it: replies are stored and not
// decoded, and the outcomes of queued writes are only written down, so the
// protocol tests see the engine alone.
class PlainMaster : public PollingMaster
{
public:
    void decodeReply() override {}
    void finishQueuedWrite(bool ok, const QString &failure) override
    {
        queuedOutcomes << (ok ? QStringLiteral("ok") : failure);
    }

    QStringList queuedOutcomes;
};
