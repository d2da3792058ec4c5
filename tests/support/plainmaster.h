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
    void finishQueuedWrite(const Outcome &outcome) override { queuedOutcomes << outcome; }
    void pollRequestFailed(const Outcome &outcome, const QString &text) override
    {
        Q_UNUSED(text)
        pollOutcomes << outcome;
    }

    QList<Outcome> queuedOutcomes;
    QList<Outcome> pollOutcomes;
};
