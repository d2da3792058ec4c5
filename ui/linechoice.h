#pragma once

#include <QCoreApplication>
#include <QString>

class ModbusMaster;

// The PC side of the link in the Connection tab's own words: the port ("COM4"
// or a device path), the unit ID polled and the line. Compares what the tab
// shows with what an open connection uses, since changes there take effect
// only at the next Connect or Reconnect.
class LineChoice
{
    Q_DECLARE_TR_FUNCTIONS(LineChoice)

public:
    QString port;
    QString unitId;
    QString baudRate;
    QString dataBits;
    QString parity; // "None", "Odd", "Even"
    QString stopBits;

    // What the master is set to now.
    static LineChoice of(const ModbusMaster &master);
    // "19200-8-E-1"
    QString lineText() const;
    // What of `shown` differs from this choice, in words ("Unit ID 4,
    // 9600-8-N-1"), or an empty text when nothing does.
    QString changesTo(const LineChoice &shown) const;
};
