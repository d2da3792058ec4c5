#pragma once

#include "protocol/outcome.h"
#include "protocol/textrun.h"

#include <QString>

// The status line's text of a transaction, made from its outcome: the one
// place where the engine's results become the words, colours and HTML the
// window shows, and the runs a label draws them from. Nothing takes these
// texts apart again; whoever decides on a result uses the outcome's kind.
class StatusText
{
public:
    // function: the request's Modbus function code (3, 6 or 16).
    static QString of(const Outcome &outcome, int function);
    // The same text as a run, its markup the text of().
    static TextRun run(const Outcome &outcome, int function);
    // The engine's words for an error code (0: no valid reply, 100: CRC,
    // otherwise the board's exception), translated.
    static QString reason(int errorCode);
};
