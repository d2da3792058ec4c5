#pragma once

#include "boardrequest.h"

#include <string>

// One fault switch from the command line: "P[:ARG][@REG]". P is the
// probability (0..1) that a reply suffers the fault, ARG its parameter
// (exception code, delay, gap; where allowed, a range MIN-MAX) and REG, if
// given, limits the fault to requests that touch that register.
class FaultSwitch
{
public:
    // RequiredRange: a value or a range MIN-MAX.
    enum class Argument { None, Optional, Required, RequiredRange };

    // Fills this switch from text; on failure returns false and says why.
    bool parse(const std::string &text, Argument rule, std::string &error);

    bool enabled() const { return probability > 0.0; }
    bool appliesTo(const BoardRequest &request) const;

    double probability = 0.0;
    int argument = -1;    // -1: not given; the lower end of a range
    int argumentMax = -1; // the upper end of a range; -1: a single value
    int target = -1;

private:
    bool parseArgument(const std::string &text, Argument rule);
    static bool parseNumber(const std::string &text, double &value);
};
