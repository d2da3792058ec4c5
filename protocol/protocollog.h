#pragma once

#include <QLoggingCategory>

// The protocol layer's log categories. The serial link and the engine log
// what they always logged, on by default; the wire dump (every frame sent and
// received, with its time) is off unless switched on, for example with
// QT_LOGGING_RULES="qx57rv.wire.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcSerial)
Q_DECLARE_LOGGING_CATEGORY(lcEngine)
Q_DECLARE_LOGGING_CATEGORY(lcWire)

// "12:34:56.789 TX 01 03 00 00 00 01 84 0A" on the wire category.
void logWireFrame(const char *direction, const unsigned char *bytes, int length);
