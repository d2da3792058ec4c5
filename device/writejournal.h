#pragma once

#include <QString>
#include <QtGlobal>

// Where the window's writes to a board are recorded: each operation before
// its first frame goes out, and completed with what became of it. Used in
// the master's own thread only.
class WriteJournal
{
public:
    virtual ~WriteJournal() = default;

    struct Operation
    {
        QString name;
        QString port;
        // As read from the board before the write; empty when not read yet.
        QString boardSerial;
        // "name=value;" for each value about to be sent.
        QString values;
        // The serial number a registration writes; 0 for other operations.
        quint32 registeredSerial = 0;
    };
    // The new record's id, or -1 when it cannot be written: then the
    // operation must not go out, and `refusal` says why.
    virtual qint64 begin(const Operation &operation, QString *refusal) = 0;
    // The board's serial number, read after the record was started but
    // before the operation's first write went out.
    virtual void boardIdentified(qint64 id, const QString &boardSerial) = 0;
    // outcome: "written", "refused" (the board answered with an exception),
    // "not answered" (sent, no valid answer) or "not sent".
    virtual void finish(qint64 id, const QString &outcome, const QString &detail) = 0;
};
