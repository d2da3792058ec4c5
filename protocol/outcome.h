#pragma once

#include <QMetaType>
#include <QString>

// What became of one transaction, as the engine saw it. The kind is what
// callers decide on; the text is the board's or the engine's words for a
// person, never to be parsed.
struct Outcome
{
    enum Kind {
        Ok,
        Timeout,   // no reply in time
        Exception, // the board answered with an exception: it did not carry it out
        Crc,       // a reply came, spoiled on the line
        Mismatch,  // a reply came that does not belong to the request
        PortGone,  // the connection ended before the answer
        NotSent,   // it never went out
        Refused    // the tool itself would not send it
    };

    Kind kind = Ok;
    // The exception code, for Exception.
    int exceptionCode = 0;
    // The first register of the request it concerns, where known.
    int address = 0;
    QString text;

    bool ok() const { return kind == Ok; }
    // Sent, with no valid answer: the board may have carried it out or not.
    bool unanswered() const { return kind == Timeout || kind == Crc || kind == Mismatch; }
    // The engine's error code (0: no valid reply, 100: CRC, otherwise the
    // exception code) as an outcome.
    static Outcome fromErrorCode(int code, bool mismatch, int address, const QString &text);
};

Q_DECLARE_METATYPE(Outcome)
