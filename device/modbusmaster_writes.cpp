// The two ways the device layer makes the engine write. Callers hold
// requestLock, so the engine never frames a half-staged list or takes a
// partial sequence.
#include "device/modbusmaster.h"

#include "boardcodes.h"

void ModbusMaster::markBlockWrite(int index)
{
    pollList.at(index)->pending = true;
    jumpIndex = index;
}

void ModbusMaster::queueGuardedSequence(int accessIndex, int commandIndex, int value)
{
    // A sequence still queued is cut off after what the engine already took.
    pendingWrites.clear();
    pendingWrites.append({accessIndex, BoardCodes::unlockCode});
    pendingWrites.append({commandIndex, value});
    pendingWrites.append({accessIndex, 1});
}
