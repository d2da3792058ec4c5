// The two ways the device layer makes the engine write. Callers hold
// requestLock, so the engine never frames a half-staged list or takes a
// partial sequence.
#include "device/modbusmaster.h"

#include "boardcodes.h"

void ModbusMaster::markBlockWrite(int index)
{
    if (holdWhileUnidentified())
        return;
    pollList.at(index)->pending = true;
    jumpIndex = index;
    wake();
}

void ModbusMaster::queueGuardedSequence(int accessIndex, int commandIndex, int value)
{
    // A sequence that has not started yet is replaced; one whose unlock has
    // gone out runs to its closing write first, so the board is never left
    // unlocked and no command is cut off from its own unlock.
    if (holdWhileUnidentified())
        return;
    if (!sequenceRunning)
        pendingWrites.clear();
    pendingWrites.append({accessIndex, BoardCodes::unlockCode, true, false});
    pendingWrites.append({commandIndex, value, false, false});
    pendingWrites.append({accessIndex, 1, false, true});
    wake();
}

QString ModbusMaster::notReadYet(const QString &what)
{
    return redText(tr("Not saved: %1 have not been read from this board yet. "
                      "Wait for the first reading and try again.")
                       .arg(what));
}
