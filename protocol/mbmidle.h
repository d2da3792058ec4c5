#pragma once

#include "protocol/fsmstate.h"

class ModbusRequest;

// Chooses the next request on entry; waits the scan countdown, then sends it.
class mbmIdle : public FSMState
{
public:
    void process() override;
    void onEnter() override;

private:
    void chooseRequest();
    bool requestIsDue() const;
    bool forThisTab(const ModbusRequest *r) const;
    void discardStrayInput();
};
