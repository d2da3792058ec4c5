#pragma once

#include "boardrequest.h"

#include <string>

// One fault switch from the command line: "P[:ARG][@REG][#N[-M]]". P is the
// probability (0..1) that a reply suffers the fault, ARG its parameter
// (exception code, delay, gap; where allowed, a range MIN-MAX) and REG, if
// given, limits the fault to requests that touch that register. #N limits
// it to the N-th of the requests it applies to (counted from 1), #N-M to
// the N-th to M-th, #N- to the N-th and every later one: one reply of a
// known exchange spoiled, the same request before and after it answered.
class FaultSwitch
{
public:
    // RequiredRange: a value or a range MIN-MAX.
    enum class Argument { None, Optional, Required, RequiredRange };

    // Fills this switch from text; on failure returns false and says why.
    bool parse(const std::string &text, Argument rule, std::string &error);

    bool enabled() const { return probability > 0.0; }
    // Whether the fault may strike this request; counts the requests it
    // applies to, for the #N window.
    bool appliesTo(const BoardRequest &request);

    double probability = 0.0;
    int argument = -1;    // -1: not given; the lower end of a range
    int argumentMax = -1; // the upper end of a range; -1: a single value
    int target = -1;
    int firstCount = 1; // the window of #N-M: from the N-th request
    int lastCount = -1; // to the M-th; -1: no end

private:
    bool parseArgument(const std::string &text, Argument rule);
    bool parseWindow(const std::string &text);
    int counted = 0; // requests the switch applied to so far
    static bool parseNumber(const std::string &text, double &value);
};
