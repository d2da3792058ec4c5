#pragma once

#include "boardrequest.h"

#include <string>

// One fault switch from the command line: "P[:ARG][@REG]". P is the
// probability (0..1) that a reply suffers the fault, ARG its parameter
// (exception code, delay, gap) and REG, if given, limits the fault to
// requests that touch that register.
class FaultSwitch
{
public:
    enum class Argument { None, Optional, Required };

    // Fills this switch from text; on failure returns false and says why.
    bool parse(const std::string &text, Argument rule, std::string &error);

    bool enabled() const { return probability > 0.0; }
    bool appliesTo(const BoardRequest &request) const;

    double probability = 0.0;
    int argument = -1; // -1: not given
    int target = -1;

private:
    static bool parseNumber(const std::string &text, double &value);
};
