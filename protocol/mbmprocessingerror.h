#pragma once

#include "protocol/fsmstate.h"
#include "protocol/outcome.h"
#include "protocol/sendrecord.h"

// Reports a failed transaction and moves on to the next request.
class mbmProcessingError : public FSMState
{
public:
    void process() override;

    // The user-visible text for an error code, without colour tags.
    static const char *errorText(int code);
    // A write the link never put on the line, for the reason it gave.
    static Outcome notSent(SendRecord::Unsent why, int address);
};
