// The two ways the device layer makes the engine write. Callers hold
// requestLock, so the engine never frames a half-staged list or takes a
// partial sequence.
#include "device/modbusmaster.h"

#include "boardcodes.h"

void ModbusMaster::markBlockWrite(int index, qint64 record)
{
    if (holdWhileUnidentified()) {
        finishRecord(record, QStringLiteral("not sent"),
                     tr("the port opened again and the board has not been read since"));
        return;
    }
    // A second Save before the first went out sends only its own values.
    if (blockRecords.contains(index))
        finishRecord(blockRecords.take(index), QStringLiteral("not sent"),
                     tr("replaced by a later one before it went out"));
    if (record > 0)
        blockRecords.insert(index, record);
    pollList.at(index)->pending = true;
    jumpIndex = index;
    wake();
}

void ModbusMaster::queueGuardedSequence(int accessIndex, int commandIndex, int value,
                                        quint64 ticket)
{
    // A sequence that has not started yet is replaced; one whose unlock has
    // gone out runs to its closing write first, so the board is never left
    // unlocked and no command is cut off from its own unlock.
    if (holdWhileUnidentified()) {
        if (sequenceRecords.contains(ticket))
            finishRecord(sequenceRecords.take(ticket).record, QStringLiteral("not sent"),
                         tr("the port opened again and the board has not been read since"));
        return;
    }
    if (!sequenceRunning) {
        // Reads queued ahead (the board's serial number) still go out, and
        // so do the writes of an operation (a restore): it waits for each
        // of them, and a page's Save is not its to cancel.
        QList<PendingWrite> kept;
        QList<PendingWrite> replaced;
        for (const PendingWrite &w : qAsConst(pendingWrites))
            (pollList.at(w.index)->requestType == ModbusRequest::ReadHoldingRegisters ||
                     w.stopsAtFirstFailure
                 ? kept
                 : replaced)
                .append(w);
        dropSequenceRecords(replaced, tr("replaced by a later one before it went out"));
        pendingWrites = kept;
    }
    const PendingWrite steps[] = {{accessIndex, BoardCodes::unlockCode, true, false},
                                  {commandIndex, value, false, false},
                                  {accessIndex, 1, false, true}};
    for (PendingWrite step : steps) {
        step.ticket = ticket;
        // The registration's numbers go with the sequence as they are now:
        // a second Save while this one runs stages numbers of its own.
        if (step.index == RegistrationWrite)
            step.longs = registrationValues;
        pendingWrites.append(step);
    }
    wake();
}

QString ModbusMaster::notReadYet(const QString &what)
{
    return redText(tr("Not saved: %1 have not been read from this board yet. "
                      "Wait for the first reading and try again.")
                       .arg(what));
}
