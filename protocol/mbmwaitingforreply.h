#pragma once

#include "protocol/fsmstate.h"

// Collects reply bytes until the expected length or the time-out.
class mbmWaitingForReply : public FSMState
{
public:
    void process() override;
    void onEnter() override;
    void onExit() override;

private:
    void drain();
};
