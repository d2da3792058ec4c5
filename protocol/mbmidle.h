#pragma once

#include "protocol/fsmstate.h"

class ModbusRequest;
class PollingMaster;

// Chooses the next request on entry; waits the scan countdown, then sends it.
class mbmIdle : public FSMState
{
public:
    void process() override;
    void onEnter() override;

    // The idle state's rules, which the plan of quiet ticks follows too.
    // A request goes out if it belongs to one of the tabs polled (a mask,
    // PollingMaster::polledTabs) or to every tab; one taken from the queue
    // goes out whatever the tab.
    static bool forTab(const ModbusRequest *r, int tabs, bool queued);
    // A request chosen on entry is sent at all: for the tabs, and a write of
    // the list only once marked.
    static bool isDue(const ModbusRequest *r, int tabs, bool queued);
    // One idle tick of the scan wait and the guard time; true on the tick
    // the request may go out.
    static bool countDown(int &scan, int &guard);
    // What entering idle clears of the transaction before.
    static void clearTransaction(PollingMaster &m);

private:
    void chooseRequest();
    void discardStrayInput();
};
