#pragma once

#include "protocol/fsmstate.h"

// Collects reply bytes until the expected length or the time-out.
class mbmWaitingForReply : public FSMState
{
public:
    void process() override;
    void onEnter() override;
    void onExit() override;

    // One waiting tick of the reply's time-out; true on the tick it runs
    // out. Tested as "run out", not "exactly zero", so no reload can ever
    // step over the end.
    static bool timeRunsOut(int &countdown) { return --countdown <= 0; }

private:
    void drain();
    bool responseTimeHasPassed(int &countdown);
    // The link has reported the frame as not written; the reason is kept
    // for the error state.
    bool frameNeverLeft();
};
