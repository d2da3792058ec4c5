/*
 * Turns the engine's error code into a typed outcome; mismatch matters only when the code is 0.
 */
#include "protocol/outcome.h"

Outcome Outcome::fromErrorCode(int code, bool mismatch, int address, const QString &text)
{
    Outcome o;
    o.address = address;
    o.text = text;
    // Tested first, or 100 would pass for an exception code.
    if (code == 100) {
        o.kind = Crc;
    } else if (code != 0) {
        o.kind = Exception;
        o.exceptionCode = code;
    } else {
        o.kind = mismatch ? Mismatch : Timeout;
    }
    return o;
}
