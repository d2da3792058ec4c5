// The check, after the port opened again, that the board behind it is the
// one that was read, before anything more is written to it.
#include "device/modbusmaster.h"

#include <QMutexLocker>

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
