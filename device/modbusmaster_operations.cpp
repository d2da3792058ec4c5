// Writes of operations that are not a page: they carry their own values,
// go out whatever tab is shown and report each outcome by ticket. And the
// check, after the port opened again, that the board behind it is the one
// that was read.
#include "device/modbusmaster.h"

#include <QMutexLocker>

namespace {

// Every register of a block goes out as 16 bits: a value that does not fit
// would reach the board as another number.
bool fits16(const QList<int> &registers)
{
    for (int v : registers)
        if (v < -32768 || v > 65535)
            return false;
    return true;
}

} // namespace

QString ModbusMaster::queueBlock(int writeIndex, const QList<int> &registers, quint64 ticket)
{
    if (!fits16(registers))
        return tr("a value does not fit a 16-bit register");
    QMutexLocker locker(&requestLock);
    if (!connected)
        return tr("not connected");
    if (identityCheckPending)
        return tr("the port opened again and the board has not been read since");
    // A block write is a sequence of one: its outcome is reported as soon as
    // the board has answered it.
    PendingWrite write{writeIndex, 0, true, true};
    write.registers = registers;
    write.ticket = ticket;
    pendingWrites.append(write);
    wake();
    return QString();
}

QString ModbusMaster::queueRegistration(const QList<quint32> &values, quint64 ticket)
{
    QMutexLocker locker(&requestLock);
    if (!connected)
        return tr("not connected");
    if (identityCheckPending)
        return tr("the port opened again and the board has not been read since");
    queueGuardedSequence(RegistrationAccessWrite, RegistrationWrite, 0, ticket);
    for (PendingWrite &w : pendingWrites)
        if (w.ticket == ticket && w.index == RegistrationWrite)
            w.longs = values;
    return QString();
}

bool ModbusMaster::identityUnknown()
{
    QMutexLocker locker(&requestLock);
    return identityCheckPending;
}

bool ModbusMaster::holdWhileUnidentified()
{
    if (!identityCheckPending)
        return false;
    const QString why =
        redText(tr("Not saved: the port opened again and the board has not been read since. "
                   "Wait for the first reading and try again."));
    // Queued: the caller holds requestLock, and a message box shown from a
    // direct connection would hold it for as long as the box is open.
    QMetaObject::invokeMethod(
        this, [this, why] { emit saveRefused(why); }, Qt::QueuedConnection);
    return true;
}

// Whatever was queued went to a port that has gone: it never goes out to
// the device now behind the same name, which may be another board. The
// serial number is read first, and writes wait for it.
void ModbusMaster::portOpenedAgain()
{
    const int dropped = dropQueuedWrites();
    identityCheckPending = true;
    pollList.at(RegistrationRead)->answered = false;
    queueSerialRead();
    if (dropped > 0) {
        const QString text =
            redText(tr("Port opened again: %n queued write(s) not sent", nullptr, dropped));
        deliver([this, text] { emit setModbusInfo(text); });
    }
}

// A board that did not answer the identity read after a reopen is asked
// again once a pass, so that polling goes on meanwhile.
void ModbusMaster::passEnded()
{
    if (identityCheckPending)
        queueSerialRead();
}

// Caller holds requestLock. One is enough, however many ask before it goes.
void ModbusMaster::queueSerialRead()
{
    for (const PendingWrite &w : qAsConst(pendingWrites))
        if (w.index == RegistrationRead)
            return;
    pendingWrites.append({RegistrationRead, 0, false, false});
}

// Caller holds requestLock.
void ModbusMaster::checkIdentity()
{
    const quint32 serial = pollList.at(RegistrationRead)->uintValues.value(0);
    // The pages poll no serial number, so it may not have been read before
    // the port went: then this board cannot be told from the last one, and
    // it is taken for another.
    const bool unknown = identityCheckPending && !serialKnown;
    const bool changed = identityCheckPending && serialKnown && serial != knownSerial;
    const quint32 was = knownSerial;
    identityCheckPending = false;
    knownSerial = serial;
    serialKnown = true;
    if (!changed && !unknown)
        return;
    // Nothing read from the earlier board may stay on a page or be sent
    // back by a Save: every read starts over, as on a new connection.
    for (ModbusRequest *r : qAsConst(pollList))
        if (r != pollList.at(RegistrationRead))
            r->answered = false;
    const QString text = changed
                             ? tr("Another board is connected: serial number %1, was %2. "
                                  "Every page was cleared and is read again.")
                                   .arg(serial)
                                   .arg(was)
                             : tr("The port opened again: board with serial number %1 connected. "
                                  "Every page was cleared and is read again.")
                                   .arg(serial);
    deliver([this, text] {
        emit readingsCleared();
        emit otherBoardConnected(text);
    });
}
