#pragma once

#include "protocol/fsmstate.h"

// Reports a failed transaction and moves on to the next request.
class mbmProcessingError : public FSMState
{
public:
    void process() override;

    // The user-visible text for an error code, without colour tags.
    static const char *errorText(int code);
};
