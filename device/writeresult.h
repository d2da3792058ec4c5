#pragma once

#include "protocol/outcome.h"

#include <QString>

// The sentence that tells the user what one write of the pages did to the
// board ("Sensitivities 1-12 written", "Board reset to defaults"), or what
// was refused and why ("Sensitivity not saved: the board answered exception
// 3, illegal data value"). It comes beside the specified status texts, which
// say only that some write succeeded or failed.
class WriteResult
{
public:
    // The write at poll index `index` of the board's list (a block write,
    // or the command of a guarded sequence), starting at register `start`
    // with `registers` registers, ended with `outcome`. Empty for what is
    // not a write of the pages (an unlock, a read).
    static QString of(int index, int start, int registers, const Outcome &outcome);
    // Why a write did not go through, in words after "not saved: ".
    static QString why(const Outcome &outcome);
};
