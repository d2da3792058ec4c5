#pragma once

class PollingMaster;

// One state of a tick-driven machine. States are plain members of their
// machine, which sets id and fsm in its constructor.
class FSMState
{
public:
    virtual ~FSMState() = default;
    // Runs once per tick while the state is current.
    virtual void process() = 0;
    virtual void onEnter() {}
    virtual void onExit() {}

    int id = 0;
    PollingMaster *fsm = nullptr;
};
