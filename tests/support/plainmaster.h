#pragma once

#include "protocol/pollingmaster.h"

#include <QStringList>

// The polling engine with no board behind it: replies are stored and not
// decoded, and the outcomes of queued writes are only written down, so the
// protocol tests see the engine alone.
class PlainMaster : public PollingMaster
{
public:
    // The link thread calls this object's overrides until it has stopped:
    // it stops here, not in ~Protocol, after they are gone.
    ~PlainMaster() override { closePortIfOpen(); }

    void decodeReply() override {}
    void finishQueuedWrite(const Outcome &outcome) override { queuedOutcomes << outcome; }
    void pollRequestFailed(const Outcome &outcome, const QString &text) override
    {
        Q_UNUSED(text)
        pollOutcomes << outcome;
    }

    QList<Outcome> queuedOutcomes;
    QList<Outcome> pollOutcomes;
};
