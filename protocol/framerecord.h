#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

// One frame on the wire, as the bus monitor lists it: a request as it went
// out, or the bytes that came back for it with the transaction's outcome; or
// a request that never reached the line, with the reason in `text`.
struct FrameRecord
{
    enum Outcome { Sent, Ok, Failed, TimedOut, Abandoned, NotSent };

    qint64 ms = 0; // since the epoch
    bool sent = true;
    int slave = 0;
    int function = 0;
    int address = 0;
    int count = 0; // registers
    QByteArray bytes;
    Outcome outcome = Sent;
    QString text; // the error text of a failed transaction, or why not sent

    bool isError() const { return outcome == Failed || outcome == TimedOut || outcome == NotSent; }
};

Q_DECLARE_METATYPE(FrameRecord)
