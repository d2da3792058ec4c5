#include "protocol/fsm.h"

#include "protocol/fsmstate.h"

FSM::FSM() : QObject(nullptr) {}

void FSM::addState(FSMState *state, bool initial)
{
    if (state == nullptr || state->id < 1 || state->id > MaxStates)
        return;
    states[state->id] = state;
    ++stateCount;
    if (initial)
        currentState = state;
}

void FSM::setState(int id)
{
    if (stateCount == 0)
        return;
    FSMState *found = nullptr;
    for (int i = 1; i <= stateCount && i <= MaxStates; ++i) {
        if (states[i] != nullptr && states[i]->id == id) {
            found = states[i];
            break;
        }
    }
    if (found == nullptr)
        return;
    if (currentState != nullptr)
        currentState->onExit();
    found->onEnter();
    currentState = found;
}

void FSM::requestState(int id)
{
    nextState = id;
}

void FSM::tick()
{
    if (currentState == nullptr)
        return;
    if (nextState != 0) {
        setState(nextState);
        nextState = 0;
    }
    currentState->process();
}
